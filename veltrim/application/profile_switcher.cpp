#include "application/profile_switcher.h"

#include <algorithm>

#include "domain/peripherals/mouse/mouse_configuration.h"

namespace veltrim {

using platform::FrontProgram;

ProfileSwitcher::ProfileSwitcher(Options options) : _options(std::move(options)) {
    _kept = _options.settings.load().settings.keepProfile;
    // The profile selected at start is the user's until a chip or the tray says otherwise.
    AppState& state = AppState::instance();
    if (const auto selected = state.selectedProfile(); selected && !state.selectedAutomatically()) {
        _handChosenId = selected->id();
    }
    _stateToken = state.addListener([this] { _followState(); });
}

ProfileSwitcher::~ProfileSwitcher() {
    *_alive = false;
    AppState::instance().removeListener(_stateToken);
}

void ProfileSwitcher::frontChanged(const FrontProgram& program) {
    if (_seen && program == _front) return;
    _seen = true;
    _front = program;
    // Each change starts the settle time again: a program passed on the way (Alt-Tab) never
    // settles, and nothing is written for it.
    const auto generation = ++_generation;
    _options.scheduler->schedule(kSettle, [this, alive = _alive, generation] {
        if (*alive && generation == _generation) _settled();
    });
}

void ProfileSwitcher::_settled() {
    if (_front.kind == FrontProgram::Kind::program) {
        _lastProgram = _front;
        _evaluate(_front);
        return;
    }
    // Ours, the shell, the task switcher, the lock screen: no switch, unless the program whose
    // profile is on has gone (closing a game leaves the desktop in front).
    if (_switchedFor && _options.isRunning && !_options.isRunning(*_switchedFor)) {
        _lastProgram.reset();
        _evaluate(std::nullopt);
    }
}

std::optional<FrontProgram> ProfileSwitcher::_current() const {
    if (_front.kind == FrontProgram::Kind::program) return _front;
    if (_lastProgram && (!_options.isRunning || _options.isRunning(*_lastProgram))) {
        return _lastProgram;
    }
    return std::nullopt;
}

void ProfileSwitcher::rulesChanged() {
    if (_seen && _front.kind == FrontProgram::Kind::program) _evaluate(_front);
}

std::shared_ptr<orrisk::Profile> ProfileSwitcher::_handChosen() const {
    const auto& profiles = AppState::instance().profiles();
    if (profiles == nullptr) return nullptr;
    if (_handChosenId) {
        for (const auto& profile : *profiles) {
            if (profile->id() == *_handChosenId) return profile;
        }
    }
    // Deleted meanwhile: the one the window selects at start.
    const auto firstUnlocked = std::find_if(profiles->begin(), profiles->end(),
                                            [](const auto& profile) { return !profile->isLocked(); });
    return firstUnlocked != profiles->end() ? *firstUnlocked : nullptr;
}

void ProfileSwitcher::_evaluate(const std::optional<FrontProgram>& program) {
    if (_kept) return;
    AppState& state = AppState::instance();
    if (state.profiles() == nullptr) return;
    std::shared_ptr<orrisk::Profile> target;
    if (program) {
        // As stored now: veltrimctl may have changed them without telling.
        const auto rules = _options.settings.load().settings.applicationRules;
        target = profileForProgram(*state.profiles(), rules, program->identity, _options.style);
    }
    const bool automatically = target != nullptr;
    if (!automatically) target = _handChosen();
    if (target == nullptr) return;
    _switchedFor = automatically ? program : std::nullopt;
    const auto selected = state.selectedProfile();
    // Two programs of one profile, or back to the profile that is on: nothing to write.
    if (selected != nullptr && selected->id() == target->id()) return;
    _switching = true;
    try {
        _options.apply(target, automatically);
    } catch (...) {
        _switching = false;
        throw;
    }
    _switching = false;
}

void ProfileSwitcher::_followState() {
    AppState& state = AppState::instance();
    const auto selected = state.selectedProfile();
    if (selected != nullptr && !state.selectedAutomatically()) {
        _handChosenId = selected->id();
        // The user chose: the automatic selection is over.
        if (!_switching) _switchedFor.reset();
        return;
    }
    // The profile chosen automatically went (deleted, with its rules): look again, outside the
    // notification that told of it.
    if (selected == nullptr && _switchedFor && !_recheckPending) {
        _recheckPending = true;
        _options.scheduler->schedule(std::chrono::milliseconds(0), [this, alive = _alive] {
            if (!*alive) return;
            _recheckPending = false;
            _switchedFor.reset();
            _evaluate(_current());
        });
    }
}

void ProfileSwitcher::setKept(bool kept) {
    if (kept == _kept) return;
    _options.settings.update([kept](ProgramSettings& settings) { settings.keepProfile = kept; });
    _kept = kept;
    const auto listeners = _keptListeners;
    for (const auto& [token, listener] : listeners) listener(_kept);
    if (!_kept && _seen) _evaluate(_current());
}

int ProfileSwitcher::addKeptListener(KeptListener listener) {
    const int token = _nextKeptToken++;
    _keptListeners.emplace_back(token, std::move(listener));
    return token;
}

void ProfileSwitcher::removeKeptListener(int token) {
    std::erase_if(_keptListeners, [token](const auto& entry) { return entry.first == token; });
}

namespace {

// A mouse's lighting that equals what is set keeps the object that is set: the repository
// compares lighting by identity and would write it again otherwise.
std::shared_ptr<const orrisk::Configuration> _sharingWhatIsSet(
    const std::shared_ptr<const orrisk::Configuration>& configuration,
    const orrisk::Peripheral& peripheral) {
    const auto* wanted = dynamic_cast<const orrisk::MouseConfiguration*>(configuration.get());
    const auto* set = peripheral.hasConfiguration() && !peripheral.configurationDrawn()
                          ? dynamic_cast<const orrisk::MouseConfiguration*>(
                                peripheral.requireConfiguration().get())
                          : nullptr;
    if (wanted == nullptr || set == nullptr || !peripheral.hasConfigurationOptions()) {
        return configuration;
    }
    const auto rectified = std::dynamic_pointer_cast<const orrisk::MouseConfiguration>(
        wanted->rectified(*peripheral.requireConfigurationOptions()));
    if (rectified == nullptr) return configuration;
    orrisk::MouseConfiguration::Changes changes;
    changes.rgb = rectified->rgb()->toJson() == set->rgb()->toJson() ? set->rgb() : rectified->rgb();
    changes.pr = rectified->pr();
    // DPI stages compare as values already.
    changes.dpi = rectified->dpi();
    return rectified->copyWith(changes);
}

}  // namespace

std::shared_ptr<orrisk::Profile> differingPart(const orrisk::Profile& profile,
                                               const AppState::PeripheralList& connected) {
    orrisk::PeripheralConfigurationMap entries;
    for (const auto& entry : profile.peripherals()) {
        const auto& key = entry.first;
        const auto& configuration = entry.second;
        const auto device = std::find_if(connected.begin(), connected.end(),
                                         [&key](const auto& p) { return *p == *key; });
        if (device == connected.end()) continue;
        const auto& peripheral = **device;
        bool same = false;
        if (peripheral.hasConfiguration() && !peripheral.configurationDrawn() &&
            peripheral.hasConfigurationOptions()) {
            try {
                const auto written =
                    configuration->rectified(*peripheral.requireConfigurationOptions());
                same = written->toJson() == peripheral.requireConfiguration()->toJson();
            } catch (const std::exception&) {
                // Not comparable (another kind under the same name): written, as a chip would.
            }
        }
        if (same) continue;
        entries.set(key, _sharingWhatIsSet(configuration, peripheral));
    }
    return std::make_shared<orrisk::Profile>(profile.id(), profile.name(), profile.priority(),
                                             profile.isLocked(), std::move(entries));
}

}  // namespace veltrim
