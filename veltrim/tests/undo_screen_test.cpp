// Undo and redo on the main screen against the real stand-in library: the toast, the keys, the
// gestures that make one step, and the profile edits through the chips and the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSaveFile>
#include <QTest>
#include <QWindow>
#include <nlohmann/json.hpp>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/undo_history.h"
#include "presentation/device_area.h"
#include "presentation/main_screen.h"
#include "presentation/mouse/dpi_configuration.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/mouse/pr_configuration.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/profiles_menu.h"
#include "presentation/shared/button.h"
#include "presentation/shared/notice.h"
#include "presentation/shared/save_button.h"
#include "presentation/shared/undo_toast.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"
#include "vt_log_slider.h"
#include "vt_popup.h"
#include "vt_text_field.h"

namespace veltrim {
namespace {

using testing::settle;
using testing::state;

using Json = nlohmann::ordered_json;

const char* const kDevices =
    R"({"mouse":[{"vid_pid":"258a:4401","name":"Vireo Strike GEN 1"}],)"
    R"("keyboard":[{"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"}]})";

// Shortcut to the undo history that every test inspects.
UndoHistory& history() {
    return UndoHistory::instance();
}

void writeDevices(const char* devices) {
    // QSaveFile writes a temporary file and renames it on commit, so a reload never reads half a
    // file.
    QSaveFile file(testing::deviceSetPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(devices);
    ASSERT_TRUE(file.commit());
}

// Until the scheduled work (the delayed writes, what they start) and the rebuilds it posted ran.
template <typename T>
T finished(orrisk::Task<T> task) {
    // Waits up to 5 s while the event loop runs, so that work scheduled on the Qt scheduler can
    // finish. A timeout fails the expectation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    return std::move(task.get());
}
// Same wait for tasks that return nothing.
void finished(orrisk::Task<void> task) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    task.get();
}

std::shared_ptr<orrisk::Mouse> mouse() {
    // Returns the first peripheral that is a Mouse, or null once the mouse has been unplugged.
    for (const auto& peripheral : *state().peripherals()) {
        if (auto found = std::dynamic_pointer_cast<orrisk::Mouse>(peripheral)) return found;
    }
    return nullptr;
}

std::optional<std::int64_t> selectedId() {
    const auto selected = state().selectedProfile();
    // nullopt when no profile is selected, as after the selected profile has been deleted.
    return selected ? std::optional(selected->id()) : std::nullopt;
}

class UndoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::startCore(QString::fromUtf8(kDevices));
        // Deletes every unlocked profile, so each test starts with only the locked ones, whatever
        // an earlier test left behind.
        for (const auto& profile : *state().profiles()) {
            if (!profile->isLocked()) finished(state().deleteProfile(profile));
        }
        // Work holds the mouse at 1000 Hz; Gaming, selected, at 500 Hz. (Under wine the tests
        // share one process and its devices.)
        finished(orrisk::peripheralsManager->update(
            mouse(), mouse()->configuration()->copyWith({.pr = 1000})));
        // Work is created while the mouse polls at 1000 Hz, so that rate is what Work holds.
        work = finished(state().createProfile("Work", std::nullopt, *state().peripherals()))->id();
        finished(orrisk::peripheralsManager->update(
            mouse(), mouse()->configuration()->copyWith({.pr = 500})));
        // Gaming is created after the rate drops to 500, so it holds 500; the first toast reads
        // "500 -> 250" from this.
        gaming = finished(state().createProfile("Gaming", std::nullopt, *state().peripherals()))->id();
        finished(state().reload(true));
        for (const auto& profile : *state().profiles()) {
            // Applying Gaming selects it and leaves the mouse at 500 Hz.
            if (profile->id() == gaming) applyAndSelectProfile(profile);
        }
        // Selecting the mouse makes the device area show the mouse page that page() returns.
        state().setSelectedPeripheral(*mouse());
        // Cleared after setup, so the setup's own changes are not undo steps and history sizes
        // count from zero.
        UndoHistory::resetForTesting();
        // The screen is built only after the state is ready, so it shows Gaming and the mouse from
        // the start.
        screen = std::make_unique<MainScreen>(std::nullopt);
        screen->resize(1400, 800);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        settle();
    }

    void TearDown() override {
        // closeTopmost is called until it returns false, so every popup is closed before the
        // screen goes away.
        while (ui::VTPopup::closeTopmost(screen.get())) {
        }
        screen.reset();
        settle();
    }

    // Null while the device area shows another device's page, such as the keyboard's.
    MouseScreen* page() const { return dynamic_cast<MouseScreen*>(screen->deviceArea()->page()); }
    UndoToast* toast() const { return screen->undoToast(); }
    void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Keys go to the focused widget, as a real key press would, so a focused field gets the
        // first chance at them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen.get();
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    std::unique_ptr<MainScreen> screen;
    std::int64_t work = 0;
    std::int64_t gaming = 0;
};

TEST_F(UndoScreenTest, TheToastTellsWhatChangedAndTheKeysAndItsActionUndoAndRedo) {
    ASSERT_NE(page(), nullptr);
    // The toast's 4 s run on the event loop: what it shows is read before the loop runs again.
    page()->prConfiguration()->slider()->chooseValue(250);
    ASSERT_TRUE(toast()->isVisible());
    EXPECT_EQ(toast()->text(), "Polling rate: 500 -> 250");
    EXPECT_EQ(toast()->action()->text(), "Undo");
    EXPECT_EQ(toast()->action()->cursor().shape(), Qt::PointingHandCursor);
    // At the bottom of the device area, clear of "Set to default".
    const QRect area = screen->deviceArea()->geometry();
    const QRect placed = toast()->geometry();
    EXPECT_TRUE(area.contains(placed));
    // Centred within 1 px and kept above the "Set to default" button.
    EXPECT_NEAR(placed.center().x(), area.center().x(), 1);
    ASSERT_NE(screen->setToDefaultButton(), nullptr);
    EXPECT_LT(placed.bottom(), screen->setToDefaultButton()->geometry().top());
    settle();

    // Undone from another device's page: the mouse's page comes back to show it.
    for (const auto& peripheral : *state().peripherals()) {
        if (peripheral->type() == orrisk::PeripheralType::keyboard) {
            // With the keyboard selected the mouse page is gone, as the next assertion checks.
            state().setSelectedPeripheral(*peripheral);
        }
    }
    settle();
    ASSERT_EQ(page(), nullptr);
    // The undo restores the mouse's rate and brings the mouse page back to show it.
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(mouse()->configuration()->pr(), 500);
    EXPECT_EQ(toast()->text(), "Undone: Polling rate: 500 -> 250");
    EXPECT_EQ(toast()->action()->text(), "Redo");

    // Both redo shortcuts are tried; each redo is undone again, so every pass starts at 500.
    for (const auto& redo : {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
                             QKeyCombination(Qt::ControlModifier, Qt::Key_Y)}) {
        pressKeys(redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(mouse()->configuration()->pr(), 250);
        EXPECT_EQ(toast()->action()->text(), "Undo");
        pressKeys(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(mouse()->configuration()->pr(), 500);
    }

    // Shown again by a redo, Tab reaches the action after "Set to default" (which holds the
    // toast); Enter presses it, and the focus stays for the next press.
    QTest::keyClick(screen.get(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(toast()->isVisible());
    // Focus is put on "Set to default" so that a single Tab moves it to the toast's action.
    screen->setToDefaultButton()->button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toast()->action());
    settle();
    // After the redo the action reads "Undo", so Enter undoes the step back to 500 Hz and the
    // action turns to "Redo".
    pressKeys(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(mouse()->configuration()->pr(), 500);
    EXPECT_EQ(QApplication::focusWidget(), toast()->action());
    EXPECT_EQ(toast()->action()->text(), "Redo");
    EXPECT_TRUE(toast()->isVisible());
    // Escape dismisses the toast while the history stays as it was.
    pressKeys(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(toast()->isVisible());

    // Left alone, it goes.
    QTest::keyClick(screen.get(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(toast()->isVisible());
    // Waits past the toast's display time, with margin for a slow loop.
    QTRY_VERIFY_WITH_TIMEOUT(!toast()->isVisible(), UndoToast::kShowMs + 10'000);
}

// A press held until it counts, then dragged: the press and the drag are one step. Then a burst
// of arrow keys: one more.
TEST_F(UndoScreenTest, AHeldDragIsOneStepAndAKeyBurstIsAnother) {
    ASSERT_NE(page(), nullptr);
    // Index 1 is the stage that the step descriptions call "DPI stage 2".
    const auto stage = [] { return mouse()->configuration()->dpi()->values().at(1).value(); };
    const std::int64_t original = stage();
    ui::VTLogSlider* slider = page()->dpiConfiguration()->slider(1);
    const QRectF track = slider->trackRect();
    QWindow* window = screen->windowHandle();
    // Point on the track's vertical centre line at a fraction of its height from the top, mapped
    // into screen coordinates for window-level mouse events.
    const auto inWindow = [&](double fraction) {
        return slider->mapTo(screen.get(), QPointF(track.center().x(),
                                                   track.top() + track.height() * fraction)
                                               .toPoint());
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(0.5));
    // The press counts once held: the stage is set before any move.
    QTRY_VERIFY_WITH_TIMEOUT(stage() != original, 10'000);
    const std::int64_t pressed = stage();
    // The pointer moves up the track in four moves before the release.
    for (const double fraction : {0.45, 0.4, 0.3, 0.2}) {
        QTest::mouseMove(window, inWindow(fraction));
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(0.2));
    settle();
    const std::int64_t dragged = stage();
    ASSERT_NE(dragged, pressed) << "the drag moved nothing";
    ASSERT_EQ(history().size(), 1u);
    // The step spans from the value before the press to the value after the drag, so the press's
    // own value never appears in it.
    const std::string step =
        "DPI stage 2: " + std::to_string(original) + " -> " + std::to_string(dragged);
    EXPECT_EQ(history().nextUndo()->description, step);
    EXPECT_EQ(toast()->text().toStdString(), step);

    slider->setFocus(Qt::TabFocusReason);
    // Three key presses in a row; once stepping ends they make a single second step.
    for (int i = 0; i < 3; ++i) QTest::keyClick(slider, Qt::Key_Down);
    QTRY_VERIFY(!slider->isStepping());
    settle();
    EXPECT_EQ(history().size(), 2u);

    // The first undo takes back only the key burst and the second takes back the press and drag
    // together, leaving nothing to undo.
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stage(), dragged);
    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stage(), original);
    EXPECT_FALSE(history().canUndo());
}

TEST_F(UndoScreenTest, UndoAfterAChipPutsBackThePreviousProfileAndItsSettings) {
    ProfilesMenu* menu = screen->profilesMenu();
    ASSERT_NE(menu, nullptr);
    ProfileChip* chip = nullptr;
    for (ProfileChip* candidate : menu->chips()) {
        if (candidate->profile()->id() == work) chip = candidate;
    }
    ASSERT_NE(chip, nullptr);
    // The click lands in the centre of the chip's box, where it applies the profile.
    QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, ProfileChip::boxRect().center());
    settle();
    ASSERT_EQ(selectedId(), work);
    // Applying Work puts back the 1000 Hz it was created with.
    ASSERT_EQ(mouse()->configuration()->pr(), 1000);
    EXPECT_EQ(toast()->text(), "Profile \"Work\" applied");

    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(selectedId(), gaming);
    EXPECT_EQ(mouse()->configuration()->pr(), 500);
    // Asks the library directly, so the check covers the device and not only the program's own
    // view of it.
    const orrisk::Response held =
        orrisk::peripheralsManager->client()->mousePR("258a:4401", "get");
    EXPECT_EQ(held.message(), "500");
}

TEST_F(UndoScreenTest, UndoOfADeleteBringsTheProfileBackWithItsIdAndChip) {
    std::shared_ptr<orrisk::Profile> selected = state().selectedProfile();
    // The editor opens on Gaming, the selected profile.
    ui::VTPopup::show(screen.get(), new ProfileEditor(selected));
    auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
    ASSERT_NE(popup, nullptr);
    auto* editor = dynamic_cast<ProfileEditor*>(popup->content());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    settle();
    const auto chipIds = [&] {
        std::vector<std::int64_t> ids;
        for (ProfileChip* chip : screen->profilesMenu()->chips()) ids.push_back(chip->profile()->id());
        return ids;
    };
    const auto left = chipIds();
    ASSERT_EQ(std::count(left.begin(), left.end(), gaming), 0);
    EXPECT_EQ(toast()->text(), "Profile \"Gaming\" deleted");
    // Deleting the selected profile leaves no profile selected.
    EXPECT_EQ(selectedId(), std::nullopt);

    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    const auto ids = chipIds();
    // Exactly one chip carries the old id, so the profile was restored and not copied.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), gaming), 1);
    EXPECT_EQ(selectedId(), gaming);
    ASSERT_NE(state().selectedProfile(), nullptr);
    EXPECT_EQ(state().selectedProfile()->name(), "Gaming");
    // The restored profile holds settings for both devices again.
    EXPECT_EQ(state().selectedProfile()->peripherals().size(), 2u);
    EXPECT_NE(screen->setToDefaultButton(), nullptr);
}

TEST_F(UndoScreenTest, CtrlZInTheEditorsNameFieldUndoesTypingOnly) {
    // Puts one step in the program's history before the editor opens.
    page()->prConfiguration()->slider()->chooseValue(250);
    settle();
    ASSERT_TRUE(history().canUndo());
    QTest::mouseClick(screen->profilesMenu()->newProfileButton(), Qt::LeftButton);
    auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
    ASSERT_NE(popup, nullptr);
    QLineEdit* name = dynamic_cast<ProfileEditor*>(popup->content())->nameField()->lineEdit();
    name->setFocus();
    QTest::keyClicks(name, "abc");
    ASSERT_EQ(name->text(), "abc");

    // The focused line edit takes Ctrl+Z, so only its own typing can change.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    settle();
    // Part or all of the typing is gone, whatever the line edit's undo granularity is.
    EXPECT_TRUE(QString("abc").startsWith(name->text()));
    EXPECT_NE(name->text(), "abc");
    // The program's step is untouched: the rate stays at 250 and nothing was moved to redo.
    EXPECT_EQ(mouse()->configuration()->pr(), 250);
    EXPECT_TRUE(history().canUndo());
    EXPECT_FALSE(history().canRedo());
}

TEST_F(UndoScreenTest, AStepForAnUnpluggedDeviceIsSkippedWithTheNotice) {
    page()->prConfiguration()->slider()->chooseValue(250);
    settle();
    // A device set without the mouse stands in for unplugging it.
    writeDevices(R"({"keyboard":[{"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"}]})");
    finished(state().reload());
    settle();
    ASSERT_EQ(mouse(), nullptr);

    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(screen->notice()->text().contains(
        "Not undone: Polling rate: 500 -> 250 (Vireo Strike GEN 1 is not connected)"))
        << screen->notice()->text().toStdString();
    EXPECT_FALSE(toast()->isVisible());
    // A skipped step is dropped, not kept for later.
    EXPECT_FALSE(history().canUndo());

    // Restores the full device set, since later tests in the same process need the mouse.
    writeDevices(kDevices);
    finished(state().reload());
    settle();
}

}  // namespace
}  // namespace veltrim
