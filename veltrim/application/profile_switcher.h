#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "application/app_state.h"
#include "application/application_rules.h"
#include "application/program_settings.h"
#include "platform/front_application.h"
#include "utils/async/scheduler.h"

namespace veltrim {

// Profiles that follow the program in front. A program that has stayed in front for kSettle
// gets the profile whose rules name it (the lowest priority number of several); a program that
// no rule names brings back the profile the user chose by hand. Our own windows, the desktop and
// shell, the task switcher and the lock screen never switch; only when the program whose profile
// is on has closed meanwhile does the chosen profile come back. A profile already selected is
// never applied again, so moving between two programs of one profile writes nothing. "Keep this
// profile" stops all of it until released.
//
// Platform-free: the program in front comes through frontChanged (from platform::
// FrontApplication), time from the scheduler, the rules and the lock from the settings file
// (the rules read at each switch, so a change by veltrimctl counts at once). The profiles and the
// selection are AppState's; a switch goes through `apply`, the same path as a chip's click.
class ProfileSwitcher {
public:
    static constexpr std::chrono::milliseconds kSettle{500};

    // Applies the profile and selects it; `automatically` false when the hand-chosen profile
    // comes back.
    using Apply = std::function<void(std::shared_ptr<orrisk::Profile>, bool automatically)>;

    struct Options {
        std::shared_ptr<orrisk::Scheduler> scheduler;
        ProgramSettingsFile settings;
        Apply apply;
        // Whether a program is still running (the watcher's isRunning).
        std::function<bool(const platform::FrontProgram&)> isRunning;
        PathStyle style = nativePathStyle();
    };

    explicit ProfileSwitcher(Options options);
    ~ProfileSwitcher();
    ProfileSwitcher(const ProfileSwitcher&) = delete;
    ProfileSwitcher& operator=(const ProfileSwitcher&) = delete;

    // The watcher's report; the same program again changes nothing.
    void frontChanged(const platform::FrontProgram& program);

    // The rules were changed here (the editor): the program in front is looked at again now.
    void rulesChanged();

    // "Keep this profile". Setting it writes the settings file (ProgramSettingsError when it
    // cannot, nothing changed); released, the program in front is looked at again at once.
    bool kept() const { return _kept; }
    void setKept(bool kept);
    using KeptListener = std::function<void(bool kept)>;
    int addKeptListener(KeptListener listener);
    void removeKeptListener(int token);

    // The program that the automatic selection was made for; none while the selection is the
    // user's.
    const std::optional<platform::FrontProgram>& switchedFor() const { return _switchedFor; }
    // The profile the user chose last (the chips, the tray, the one selected at start).
    std::optional<std::int64_t> handChosenId() const { return _handChosenId; }

private:
    void _settled();
    // The profile for `program` (none: the hand-chosen one), applied unless selected already.
    void _evaluate(const std::optional<platform::FrontProgram>& program);
    // The program to look at when nothing has just come to the front: the one in front, or the
    // last of the user's programs that was, while it runs.
    std::optional<platform::FrontProgram> _current() const;
    std::shared_ptr<orrisk::Profile> _handChosen() const;
    void _followState();

    Options _options;
    bool _kept = false;
    bool _seen = false;
    platform::FrontProgram _front;
    std::optional<platform::FrontProgram> _lastProgram;
    std::optional<platform::FrontProgram> _switchedFor;
    std::optional<std::int64_t> _handChosenId;
    std::uint64_t _generation = 0;
    bool _switching = false;
    bool _recheckPending = false;
    AppState::ListenerToken _stateToken = 0;
    std::vector<std::pair<int, KeptListener>> _keptListeners;
    int _nextKeptToken = 1;
    // Scheduled work checks it: the switcher may be gone when it falls due.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The part of `profile` that differs from the settings the connected devices hold now,
// compared as values after the correction a write makes (a device whose settings could not be
// read always differs): what a switch writes. A chip's click writes the whole profile, so that a
// click repairs a device that lost its settings; a switch on every Alt-Tab must not rewrite the
// lighting that the keyboard already shows.
std::shared_ptr<orrisk::Profile> differingPart(const orrisk::Profile& profile,
                                               const AppState::PeripheralList& connected);

}  // namespace veltrim
