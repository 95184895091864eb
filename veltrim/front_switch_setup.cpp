/*
 * Wires a ProfileSwitcher to the program in front. The switcher runs on a scheduler of its own and
 * applies profiles through applyAndSelectProfile, which can fail without stopping the program. It
 * asks the watcher whether a program runs and reports the kept state through keptChanged. The
 * constructor also installs two hooks that depend on the program settings file: AppState's
 * deleted-profile handler and UndoHistory's rule access. It then publishes itself as the instance
 * and starts the watcher. The destructor stops the watcher first and then removes the hooks and
 * the instance.
 */
#include "front_switch_setup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <exception>
#include <iostream>

#include "application/undo_history.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/shared/notice.h"
#include "qt_scheduler.h"

namespace veltrim {

namespace {

// Set at the end of the constructor's setup, and cleared only by the destructor of the same
// object.
FrontSwitchSetup* gInstance = nullptr;

// Our own window is named by the kind "own" and this process's id.
platform::FrontProgram ourWindow() {
    platform::FrontProgram own;
    own.kind = platform::FrontProgram::Kind::own;
    own.pid = QCoreApplication::applicationPid();
    return own;
}

}  // namespace

FrontSwitchSetup* FrontSwitchSetup::instance() {
    return gInstance;
}

FrontSwitchSetup::FrontSwitchSetup(QObject* parent,
                                   std::unique_ptr<platform::FrontApplication> watcher,
                                   ProgramSettingsFile settings)
    : QObject(parent),
      _settings(std::move(settings)),
      _watcher(watcher != nullptr ? std::move(watcher) : platform::systemFrontApplication()) {
    ProfileSwitcher::Options options;
    // A queue of its own: "nothing left to do" on the main scheduler means the device writes.
    options.scheduler = std::make_shared<QtScheduler>();
    options.settings = _settings;
    options.apply = [](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        // A switch runs from a timer: its failure is told, and the program runs on.
        try {
            // The switcher's flag picks the choice: automatic for a switch it made itself,
            // otherwise handChoiceBack.
            applyAndSelectProfile(std::move(profile), automatically
                                                          ? ProfileChoice::automatic
                                                          : ProfileChoice::handChoiceBack);
        } catch (...) {
            notices::report(std::current_exception());
        }
    };
    platform::FrontApplication* source = _watcher.get();
    // A raw pointer to the watcher this object owns.
    options.isRunning = [source](const platform::FrontProgram& program) {
        return source->isRunning(program);
    };
    _switcher = std::make_unique<ProfileSwitcher>(std::move(options));
    _switcher->addKeptListener([this](bool kept) { Q_EMIT keptChanged(kept); });
    // Holds a copy of the settings file. A failure to forget is logged, and the deletion goes on.
    AppState::instance().setProfileDeletedHandler([settings = _settings](std::int64_t id) {
        try {
            settings.forgetProfile(id);
        } catch (const std::exception& error) {
            std::cerr << "veltrim: the programs of a deleted profile stay in the settings: "
                      << error.what() << std::endl;
        }
    });
    // The editor's edits of a profile's programs, and their undo, go to this file; the switcher
    // looks at the program in front again.
    ProfileSwitcher* followed = _switcher.get();
    UndoHistory::instance().setProfileRules(
        {[settings = _settings](std::int64_t id) {
             // Loads the settings file on every read; an id without rules gives an empty list.
             const auto rules = settings.load().settings.applicationRules;
             const auto found = rules.find(id);
             return found != rules.end() ? found->second : std::vector<ApplicationRule>{};
         },
         [settings = _settings, followed](std::int64_t id,
                                          const std::vector<ApplicationRule>& rules) {
             settings.update([&](ProgramSettings& stored) {
                 // An empty list removes the id's entry rather than storing it empty.
                 if (rules.empty()) {
                     stored.applicationRules.erase(id);
                 } else {
                     stored.applicationRules[id] = rules;
                 }
             });
             // After the file is updated, the switcher looks at the program in front again with
             // the new rules.
             followed->rulesChanged();
         }});
    gInstance = this;

    ProfileSwitcher& switcher = *_switcher;
    // Failures in frontChanged are shown as a notice and do not reach the watcher.
    _availability = _watcher->start([&switcher](const platform::FrontProgram& program) {
        try {
            switcher.frontChanged(program);
        } catch (...) {
            notices::report(std::current_exception());
        }
    });
    std::cerr << "veltrim: following the program in front: "
              << (_availability.available ? _availability.description
                                          : "unavailable, " + _availability.description)
              << std::endl;
    if (_availability.available) {
        // The system's events leave out our own windows; Qt tells when one of them is active.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [&switcher](Qt::ApplicationState state) {
                    // Only activation counts; losing focus is left to the system's events.
                    if (state == Qt::ApplicationActive) switcher.frontChanged(ourWindow());
                });
    }
}

FrontSwitchSetup::~FrontSwitchSetup() {
    // The watcher first: nothing may reach the switcher while it goes.
    _watcher.reset();
    // The hooks capture the settings file and the switcher, so they are removed before those
    // members go.
    AppState::instance().setProfileDeletedHandler({});
    UndoHistory::instance().setProfileRules({});
    if (gInstance == this) gInstance = nullptr;
}

namespace {

orrisk::Task<void> reloadThenLookAgain() {
    co_await AppState::instance().reload(false, false);
    // The instance is looked up again after the reload, since the setup may be gone by then.
    if (FrontSwitchSetup* setup = FrontSwitchSetup::instance()) setup->switcher().rulesChanged();
}

}  // namespace

void reloadForAnotherProgram() {
    // Detached: the caller goes on before the reload finishes.
    reloadThenLookAgain().detach();
}

void FrontSwitchSetup::setKept(bool kept) {
    try {
        _switcher->setKept(kept);
    } catch (const std::exception& error) {
        notices::post(QStringLiteral("\"Keep this profile\" could not be changed: ") +
                      QString::fromUtf8(error.what()));
        // Emitting the unchanged state lets controls that already showed the new value go back.
        Q_EMIT keptChanged(_switcher->kept());
    }
}

}  // namespace veltrim
