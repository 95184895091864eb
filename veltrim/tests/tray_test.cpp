// The notification area's icon: its menu against the real stand-in library, the close that hides,
// the icon of a desktop whose notification area comes late, and the start at sign-in switch.
#include "presentation/tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "application/peripherals_manager.h"
#include "platform/autostart.h"
#include "presentation/shared/notice.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"
#include "utils/async/scheduler.h"

namespace veltrim {
namespace {

using testing::finish;
using testing::state;

// Autostart double whose state is a plain flag. With fails set, setEnabled throws before it
// changes on, so the flag keeps its old value.
class SwitchableAutostart : public Autostart {
public:
    bool enabled() const override { return on; }
    void setEnabled(bool value) override {
        if (fails) throw AutostartError("the autostart folder is read-only");
        on = value;
    }
    // Nothing to repair in a double that only holds a flag.
    void repair() noexcept override {}
    bool on = false;
    bool fails = false;
};

class TrayTest : public ::testing::Test {
protected:
    // Starts the core, sends the tray's window calls to counters, and makes its availability check
    // read the available flag, which the tests flip.
    void SetUp() override {
        testing::startCore(QString());
        ASSERT_TRUE(_folder.isValid());
        _window.show = [this] { ++shown; };
        _window.hide = [this] { ++hidden; };
        _window.quit = [this] { ++quits; };
        _options.available = [this] { return available; };
        // A short recheck interval lets the late-area test see the icon appear well inside its
        // wait.
        _options.recheckInterval = std::chrono::milliseconds(10);
    }

    std::unique_ptr<Tray> makeTray() {
        // Every tray shares the same autostart double and the same settings file, so a second tray
        // sees what the first one wrote.
        return std::make_unique<Tray>(_window, &autostart, settingsFile(), _options);
    }
    ProgramSettingsFile settingsFile() const {
        return ProgramSettingsFile(_folder.filePath(QStringLiteral("settings.json")).toStdString());
    }
    // Appends " *" to checked actions, so a check mark can be asserted as plain text.
    static QStringList texts(const std::vector<QAction*>& actions) {
        QStringList result;
        for (const QAction* action : actions) {
            result << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        }
        return result;
    }

    bool available = true;
    int shown = 0;
    int hidden = 0;
    int quits = 0;
    SwitchableAutostart autostart;
    QTemporaryDir _folder;
    Tray::Window _window;
    Tray::Options _options;
};

TEST_F(TrayTest, TheMenuFollowsTheProfilesAndAppliesOneAsAChipDoes) {
    auto gaming = finish(state().createProfile("Gaming", 5, *state().peripherals()));
    auto work = finish(state().createProfile("Work", 6, *state().peripherals()));
    finish(state().reload(true));
    auto tray = makeTray();
    ASSERT_NE(tray->icon(), nullptr);
    const auto selectedName = QString::fromStdString(state().selectedProfile()->name());

    // The fixed entries, in the order users know from every tray menu.
    const QList<QAction*> all = tray->menu()->actions();
    // Quit is the last entry in the menu.
    EXPECT_EQ(all.at(all.size() - 1), tray->quitAction());
    EXPECT_EQ(tray->openAction()->text(), QStringLiteral("Open Veltrim"));
    EXPECT_EQ(tray->startAtSignInAction()->text(), QStringLiteral("Start at sign-in"));
    EXPECT_EQ(tray->quitAction()->text(), QStringLiteral("Quit"));
    // One entry fewer than there are profiles; the failure message calls these every unlocked
    // profile, as the chips show them.
    ASSERT_EQ(tray->profileActions().size(), state().profiles()->size() - 1)
        << "every unlocked profile, as the chips";
    // The selected profile carries the check, unless it is the locked one, which has no entry.
    EXPECT_TRUE(texts(tray->profileActions()).contains(selectedName + " *") ||
                state().selectedProfile()->isLocked());

    // Choosing one applies it and selects it; the check mark and the tooltip follow.
    QAction* gamingAction = nullptr;
    for (QAction* action : tray->profileActions()) {
        if (action->text() == QStringLiteral("Gaming")) gamingAction = action;
    }
    ASSERT_NE(gamingAction, nullptr);
    // Events are processed after the trigger so that applying the profile and reselecting it
    // settle before the checks.
    gamingAction->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(state().selectedProfile()->id(), gaming->id());
    EXPECT_TRUE(texts(tray->profileActions()).contains(QStringLiteral("Gaming *")));
    EXPECT_FALSE(texts(tray->profileActions()).contains(QStringLiteral("Work *")));
    // The tooltip names the applied profile after the program name.
    EXPECT_EQ(tray->icon()->toolTip(), QStringLiteral("Veltrim \u2014 Gaming"));

    // Renamed and deleted elsewhere: the menu follows the reload.
    finish(state().saveProfile(work->id(), "Evening", work->priority(), false, {}, {}));
    finish(state().deleteProfile(gaming));
    // The tray has no part in the rename or the delete; it must pick them up from this reload
    // alone.
    finish(state().reload(true));
    const QStringList after = texts(tray->profileActions());
    EXPECT_TRUE(after.contains(QStringLiteral("Evening")) ||
                after.contains(QStringLiteral("Evening *")))
        << after.join(',').toStdString();
    // Neither the deleted name nor the old name of the renamed profile is left.
    EXPECT_FALSE(after.join(',').contains(QStringLiteral("Gaming")));
    EXPECT_FALSE(after.join(',').contains(QStringLiteral("Work")));

    tray->openAction()->trigger();
    EXPECT_EQ(shown, 1);
    tray->quitAction()->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayTest, CloseHidesOnlyWithAnIconAndTheChoiceOnAndTellsItOnce) {
    struct Case {
        const char* name;
        bool available;
        bool closeToTray;
        bool hides;
    };
    // Only the third case, with both an icon and the choice on, hides instead of closing.
    for (const Case& c : {Case{"no notification area", false, true, false},
                          Case{"the user chose to quit on close", true, false, false},
                          Case{"icon and choice", true, true, true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings file, so a "told" flag from an earlier case cannot
        // carry over.
        QFile::remove(settingsFile().path().c_str());
        settingsFile().update([&](ProgramSettings& s) { s.closeToTray = c.closeToTray; });
        available = c.available;
        _options.rechecks = 0;
        hidden = 0;
        auto tray = makeTray();
        QSignalSpy told(tray.get(), &Tray::toldAboutClose);
        EXPECT_EQ(tray->takeClose(), c.hides);
        // A second close hides again but does not tell again.
        EXPECT_EQ(tray->takeClose(), c.hides);
        EXPECT_EQ(hidden, c.hides ? 2 : 0);
        EXPECT_EQ(told.count(), c.hides ? 1 : 0);
        // The told flag is written to the settings file only when the close was taken.
        EXPECT_EQ(settingsFile().load().settings.closeToTrayTold, c.hides);
        // Told once for good: a later run does not tell again.
        auto later = makeTray();
        QSignalSpy toldLater(later.get(), &Tray::toldAboutClose);
        // A fresh tray reads the same file, so it takes the close as before but stays silent.
        EXPECT_EQ(later->takeClose(), c.hides);
        EXPECT_EQ(toldLater.count(), 0);
    }
}

TEST_F(TrayTest, ANotificationAreaThatComesLaterGetsTheIcon) {
    available = false;
    auto tray = makeTray();
    EXPECT_EQ(tray->icon(), nullptr);
    // With no icon the window could not be brought back, so the close is not taken.
    EXPECT_FALSE(tray->takeClose()) << "no way back to a hidden window yet";
    available = true;
    // The tray rechecks every 10 ms; the long timeout only leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(tray->icon() != nullptr, 10000);
    EXPECT_TRUE(tray->takeClose());
}

TEST_F(TrayTest, StartAtSignInShowsWhatTheSystemWillDoAndSwitchesIt) {
    auto tray = makeTray();
    QAction* action = tray->startAtSignInAction();
    // Switched on elsewhere (the installer, the desktop's settings): shown when the menu opens.
    autostart.on = true;
    // The action reads the system's state when the menu opens; emitting aboutToShow stands in for
    // opening it.
    Q_EMIT tray->menu()->aboutToShow();
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_FALSE(autostart.on);
    EXPECT_FALSE(action->isChecked());

    Notice notice;
    // Installed so that the failure message has somewhere to appear.
    notices::setNotice(&notice);
    autostart.fails = true;
    action->trigger();
    // The throw left the double off, and the action shows that state.
    EXPECT_FALSE(action->isChecked()) << "the check shows the state, not the wish";
    EXPECT_TRUE(notice.text().contains(QStringLiteral("read-only"))) << notice.text().toStdString();
    // Removed so that later tests do not write to a notice that has been destroyed.
    notices::unsetNotice(&notice);
}

}  // namespace
}  // namespace veltrim
