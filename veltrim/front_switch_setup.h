#pragma once

#include <QObject>
#include <memory>

#include "application/profile_switcher.h"
#include "application/program_settings.h"
#include "platform/front_application.h"

namespace veltrim {

// The window's profiles that follow the program in front: the system's watcher (or a given
// one), the switcher on a scheduler of its own, the chip's path for each switch, and our own
// window's activation (the system's events skip our own windows). A deleted profile's rules go
// with it. Lives as long as its parent (the window's root); the screens reach it through
// instance() (null where it was not started: the tests of other parts, a failed start-up).
class FrontSwitchSetup : public QObject {
    Q_OBJECT

public:
    explicit FrontSwitchSetup(QObject* parent,
                              std::unique_ptr<platform::FrontApplication> watcher = nullptr,
                              ProgramSettingsFile settings = ProgramSettingsFile());
    ~FrontSwitchSetup() override;

    static FrontSwitchSetup* instance();

    ProfileSwitcher& switcher() { return *_switcher; }
    const platform::FrontApplication::Availability& availability() const { return _availability; }
    const ProgramSettingsFile& settingsFile() const { return _settings; }

    // "Keep this profile", for the tray and the window's control: a failed write goes to the
    // notice, and the state stays.
    void setKept(bool kept);

Q_SIGNALS:
    void keptChanged(bool kept);

private:
    ProgramSettingsFile _settings;
    std::unique_ptr<platform::FrontApplication> _watcher;
    std::unique_ptr<ProfileSwitcher> _switcher;
    platform::FrontApplication::Availability _availability;
};

// Another of our programs (veltrimctl) changed devices, profiles or the programs they follow:
// everything is read again, nothing is written (the selected profile applied again would undo
// the change), and the program in front is looked at again with the rules as stored now.
void reloadForAnotherProgram();

}  // namespace veltrim
