#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "application/app_state.h"
#include "application/program_settings.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace veltrim {

class Autostart;
class FrontSwitchSetup;

// The program's icon in the notification area: its tooltip names the selected profile, a left
// click brings the window, and its menu holds the profiles (as the chips), "Open Veltrim",
// "Start at sign-in" and "Quit". With it, closing the window hides it: the program goes on
// keeping the devices' settings. A desktop whose notification area comes up after the program
// is checked again for about a minute.
class Tray : public QObject {
    Q_OBJECT

public:
    // What the tray does to the window (through the frame kit in the program).
    struct Window {
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void()> quit;
    };
    struct Options {
        std::function<bool()> available;  // default: QSystemTrayIcon::isSystemTrayAvailable
        std::chrono::milliseconds recheckInterval{5000};
        int rechecks = 12;
    };

    Tray(Window window, Autostart* autostart, ProgramSettingsFile settingsFile, Options options,
         QObject* parent = nullptr);
    Tray(Window window, Autostart* autostart, ProgramSettingsFile settingsFile,
         QObject* parent = nullptr);
    ~Tray() override;

    // The window's close: true when it was hidden behind the icon (the program goes on; the first
    // time a notification says so), false when the program is to end.
    bool takeClose();

    // The icon, once the desktop has a notification area; null before.
    QSystemTrayIcon* icon() const { return _icon; }
    QMenu* menu() const { return _menu.get(); }
    QString toolTip() const;
    // The menu's profile entries, in order.
    const std::vector<QAction*>& profileActions() const { return _profileActions; }
    QAction* openAction() const { return _open; }
    QAction* startAtSignInAction() const { return _startAtSignIn; }
    QAction* quitAction() const { return _quit; }
    // "Keep this profile", once setFrontSwitch gave a switch that can follow the program in
    // front; null before.
    QAction* keepProfileAction() const { return _keep; }

    // Adds "Keep this profile" below the profiles (where the switch is available).
    void setFrontSwitch(FrontSwitchSetup* setup);

    static QString trayToolTip(const orrisk::Profile* selected);

Q_SIGNALS:
    // The one notification that closing hid the window was shown.
    void toldAboutClose();

private:
    void checkAvailability();
    void createIcon();
    void follow();
    void rebuildProfiles();
    void readStartAtSignIn();
    void setStartAtSignIn(bool on);

    Window _window;
    Autostart* _autostart;
    ProgramSettingsFile _settingsFile;
    // Told in this run already (the file may not take the note).
    bool _told = false;
    Options _options;
    int _rechecksLeft;
    QTimer _recheck;
    QSystemTrayIcon* _icon = nullptr;
    std::unique_ptr<QMenu> _menu;
    QAction* _profilesEnd = nullptr;
    std::vector<QAction*> _profileActions;
    QAction* _open = nullptr;
    QAction* _startAtSignIn = nullptr;
    QAction* _quit = nullptr;
    QAction* _keep = nullptr;
    // The profiles as the menu shows them: rebuilt only when this changes.
    QString _shownKey;
    AppState::ListenerToken _listenerToken = 0;
};

}  // namespace veltrim
