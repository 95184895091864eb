/*
 * Builds the notification-area icon and its menu, and keeps both in step with the application
 * state. The menu exists from construction, but the icon is created only once the tray is reported
 * available: checked at construction, then by _recheck until the icon appears or the rechecks run
 * out. An AppState listener calls follow, which refreshes the tooltip and rebuilds the profile
 * entries only when the shown profiles or the selection change. At each window close, takeClose
 * reads the stored settings to decide whether the window hides behind the icon or the program
 * ends.
 */
#include "presentation/tray.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <exception>
#include <iostream>

#include "front_switch_setup.h"
#include "platform/autostart.h"
#include "presentation/device_page.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles_menu.h"
#include "presentation/shared/notice.h"

namespace veltrim {

namespace {

QIcon programIcon() {
    QIcon icon;
    // QIcon serves whichever of these files is nearest the size asked for.
    for (const int size : {16, 20, 24, 32, 40, 48, 64}) {
        icon.addFile(device_page::imagePath(QStringLiteral("icon/veltrim-%1.png").arg(size)),
                     QSize(size, size));
    }
    return icon;
}

// The profiles that have chips: the first unlocked ones by priority.
std::vector<std::shared_ptr<orrisk::Profile>> chipProfiles() {
    // Walks the profiles in AppState's order, skips locked ones and stops at
    // ProfilesMenu::kMaxChips; with no profile list it returns none.
    std::vector<std::shared_ptr<orrisk::Profile>> shown;
    if (const auto& profiles = AppState::instance().profiles()) {
        for (const auto& profile : *profiles) {
            if (static_cast<int>(shown.size()) == ProfilesMenu::kMaxChips) break;
            if (!profile->isLocked()) shown.push_back(profile);
        }
    }
    return shown;
}

}  // namespace

Tray::Tray(Window window, Autostart* autostart, ProgramSettingsFile settingsFile, QObject* parent)
    : Tray(std::move(window), autostart, std::move(settingsFile), Options{}, parent) {}

Tray::Tray(Window window, Autostart* autostart, ProgramSettingsFile settingsFile, Options options,
           QObject* parent)
    : QObject(parent),
      _window(std::move(window)),
      _autostart(autostart),
      _settingsFile(std::move(settingsFile)),
      _options(std::move(options)),
      _rechecksLeft(_options.rechecks),
      _menu(std::make_unique<QMenu>()) {
    if (!_options.available) _options.available = &QSystemTrayIcon::isSystemTrayAvailable;
    _menu->setObjectName(QStringLiteral("trayMenu"));
    _menu->setTitle(QStringLiteral("Veltrim"));
    // The name screen readers and window lists give the open menu.
    _menu->setWindowTitle(QStringLiteral("Veltrim menu"));
    // Profile entries are inserted before this separator, which is hidden while there are none.
    _profilesEnd = _menu->addSeparator();
    _open = _menu->addAction(QStringLiteral("Open Veltrim"), this, [this] { _window.show(); });
    _startAtSignIn = _menu->addAction(QStringLiteral("Start at sign-in"));
    _startAtSignIn->setCheckable(true);
    _startAtSignIn->setEnabled(_autostart != nullptr);
    // triggered, not toggled: only the user's choice writes, never a read of the state.
    connect(_startAtSignIn, &QAction::triggered, this, [this](bool on) { setStartAtSignIn(on); });
    _menu->addSeparator();
    _quit = _menu->addAction(QStringLiteral("Quit"), this, [this] { _window.quit(); });
    // Read when the menu opens, not at start: the user may have switched it off in the
    // system's own settings meanwhile.
    connect(_menu.get(), &QMenu::aboutToShow, this, [this] { readStartAtSignIn(); });

    _listenerToken = AppState::instance().addListener([this] { follow(); });
    // Called once directly so the menu holds the profiles before any state change.
    follow();

    _recheck.setInterval(_options.recheckInterval);
    connect(&_recheck, &QTimer::timeout, this, &Tray::checkAvailability);
    checkAvailability();
}

Tray::~Tray() {
    // Removed first, so no state change reaches follow while the members go away; the icon has no
    // parent and is deleted here.
    AppState::instance().removeListener(_listenerToken);
    delete _icon;
}

void Tray::checkAvailability() {
    if (_icon == nullptr && _options.available()) createIcon();
    // Counted down only while no icon exists. With the default 12, the count is 11 after the
    // construction check, each timeout takes one more, and the check that finds 0 stops the timer:
    // 12 rechecks 5 s apart, about a minute. Once the icon exists the timer stops for good.
    if (_icon != nullptr || _rechecksLeft-- <= 0) {
        _recheck.stop();
    } else if (!_recheck.isActive()) {
        _recheck.start();
    }
}

void Tray::createIcon() {
    _icon = new QSystemTrayIcon(programIcon());
    _icon->setContextMenu(_menu.get());
    _icon->setToolTip(toolTip());
    connect(_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A single click or a double click brings the window; the context menu set above
                // handles the rest.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    _window.show();
            });
    _icon->show();
}

QString Tray::trayToolTip(const orrisk::Profile* selected) {
    if (selected == nullptr) return QStringLiteral("Veltrim");
    return QStringLiteral("Veltrim \u2014 ") + QString::fromStdString(selected->name());
}

QString Tray::toolTip() const {
    const auto selected = AppState::instance().selectedProfile();
    return trayToolTip(selected.get());
}

void Tray::follow() {
    if (_icon != nullptr) _icon->setToolTip(toolTip());
    rebuildProfiles();
}

void Tray::rebuildProfiles() {
    const auto shown = chipProfiles();
    const auto selected = AppState::instance().selectedProfile();
    // The key names the selection and each shown profile by id and name. For example, selection 3
    // with profiles 1 Work and 3 Game gives "3\n1 Work\n3 Game". An unchanged key means the menu
    // already shows this, so nothing is rebuilt.
    QString key = QString::number(selected ? selected->id() : -1);
    for (const auto& profile : shown) {
        key += QLatin1Char('\n') + QString::number(profile->id()) + QLatin1Char(' ') +
               QString::fromStdString(profile->name());
    }
    if (key == _shownKey) return;
    _shownKey = key;

    for (QAction* action : _profileActions) {
        _menu->removeAction(action);
        // deleteLater, because this can run inside one of these actions' own triggered handler
        // below, where deleting the sender at once would destroy it mid-emission.
        action->deleteLater();
    }
    _profileActions.clear();
    for (const auto& profile : shown) {
        auto* action = new QAction(QString::fromStdString(profile->name()), _menu.get());
        action->setCheckable(true);
        action->setChecked(selected != nullptr && selected->id() == profile->id());
        connect(action, &QAction::triggered, this, [this, profile] {
            // The menu's check follows the selection, never the click alone.
            try {
                chooseProfile(profile);
            } catch (...) {
                notices::report(std::current_exception());
            }
            // Clearing the key forces a rebuild that sets every check from the selection as it now
            // is, which takes back the check the click toggled if the choice failed.
            _shownKey.clear();
            rebuildProfiles();
        });
        _menu->insertAction(_profilesEnd, action);
        _profileActions.push_back(action);
    }
    _profilesEnd->setVisible(!_profileActions.empty());
}

void Tray::setFrontSwitch(FrontSwitchSetup* setup) {
    // Returns on a second call, a null setup or an unavailable switch, so the entry is added at
    // most once.
    if (_keep != nullptr || setup == nullptr || !setup->availability().available) return;
    _keep = new QAction(QStringLiteral("Keep this profile"), _menu.get());
    _keep->setCheckable(true);
    _keep->setChecked(setup->switcher().kept());
    _keep->setToolTip(QStringLiteral("Switch no profile by the program in front until released"));
    // The entry and a separator go just above Open, below the profiles' separator.
    _menu->insertAction(_open, _keep);
    _menu->insertSeparator(_open);
    // triggered, not toggled: the check follows the switch's state, never the click alone.
    connect(_keep, &QAction::triggered, this, [this, setup](bool on) {
        setup->setKept(on);
        _keep->setChecked(setup->switcher().kept());
    });
    connect(setup, &FrontSwitchSetup::keptChanged, _keep, &QAction::setChecked);
}

void Tray::readStartAtSignIn() {
    _startAtSignIn->setChecked(_autostart != nullptr && _autostart->enabled());
}

void Tray::setStartAtSignIn(bool on) {
    try {
        if (_autostart != nullptr) _autostart->setEnabled(on);
    } catch (const std::exception& error) {
        notices::post(QStringLiteral("Start at sign-in could not be changed: ") +
                      QString::fromUtf8(error.what()));
    }
    // Re-read after the attempt, so a failed change leaves the check at the real state.
    readStartAtSignIn();
}

bool Tray::takeClose() {
    // With no icon there is nothing to hide behind, and the caller ends the program.
    if (_icon == nullptr) return false;
    // As stored now: another of our programs may have changed the choice meanwhile.
    const ProgramSettings settings = _settingsFile.load().settings;
    if (!settings.closeToTray) return false;
    // Told at most once per run, and never again once the settings record it.
    if (!settings.closeToTrayTold && !_told) {
        _told = true;
        _icon->showMessage(QStringLiteral("Veltrim is still running"),
                           QStringLiteral("It keeps your devices' settings from the notification "
                                          "area. Choose Quit in its menu to end it."),
                           QSystemTrayIcon::Information, 8000);
        Q_EMIT toldAboutClose();
        try {
            _settingsFile.update([](ProgramSettings& stored) { stored.closeToTrayTold = true; });
        } catch (const std::exception& error) {
            // Told again at the next run's first close, nothing worse.
            std::cerr << "veltrim: " << error.what() << std::endl;
        }
    }
    // Hidden last: whoever sees the window go finds the notification already recorded.
    _window.hide();
    return true;
}

}  // namespace veltrim
