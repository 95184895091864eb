// The screens' small click targets outside the main screen: a tap as a left press and release
// inside, the activation keys and a held key's repeats, the focus ring, the cursor and the focus
// each takes. Their differences are deliberate and pinned here case by case.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <memory>

#include "domain/peripherals/peripheral.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/shared/button.h"
#include "presentation/shared/menu_button.h"
#include "presentation/shared/window_buttons.h"

namespace veltrim {
namespace {

// The parent of the target under test: counts (and takes) the keys the target passes on.
class KeyCatcher : public QWidget {
public:
    int passedOn = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++passedOn;
        event->accept();
    }
};

// One kind of click target, made inside `parent`; each run of its action adds one to `taps`.
struct Kind {
    const char* name;
    std::function<QWidget*(QWidget* parent, int& taps)> make;
};

std::shared_ptr<orrisk::Peripheral> mouse() {
    static const auto peripheral = orrisk::Peripheral::fromStrings("m-1", "Mouse", "mouse");
    return peripheral;
}

const Kind kButton{"Button", [](QWidget* parent, int& taps) -> QWidget* {
                       return new Button(
                           QStringLiteral("Save"), [&taps] { ++taps; }, true, parent);
                   }};
const Kind kMenuButton{"MenuButton", [](QWidget* parent, int& taps) -> QWidget* {
                           auto* row = new MenuButton(
                               MenuButtonState::normal, Icon::mouse, QStringLiteral("Mouse"),
                               [&taps] { ++taps; }, false, parent);
                           row->resize(224, MenuButton::kHeight);
                           return row;
                       }};
const Kind kPeripheralRow{"PeripheralRow", [](QWidget* parent, int& taps) -> QWidget* {
                              auto* row = new PeripheralRow(
                                  mouse(), false, [&taps](bool) { ++taps; }, parent);
                              row->resize(row->sizeHint());
                              return row;
                          }};
const Kind kPriorityArrow{"PriorityArrow", [](QWidget* parent, int& taps) -> QWidget* {
                              auto* picker = new PriorityPicker(
                                  2, [&taps](std::int64_t) { ++taps; }, parent);
                              picker->adjustSize();
                              return picker->upArrow();
                          }};

void sendKey(QWidget* target, Qt::Key key, bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &press);
}

void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Space, Return and Enter activate, except that a row is ticked with Space alone; a held key's
// repeats press again only where stepping on makes sense (the arrows, the row), are swallowed by
// a menu row, and go on to the parent from a text button. Other keys go on to the parent.
TEST(ClickableTest, KeysActivateAsEachTargetWants) {
    struct Key {
        Qt::Key key;
        bool repeat;
    };
    const Key keys[] = {{Qt::Key_Space, false},
                        {Qt::Key_Return, false},
                        {Qt::Key_Enter, false},
                        {Qt::Key_Space, true},
                        {Qt::Key_A, false}};
    struct Case {
        const Kind& kind;
        int taps[5];
        int passedOn[5];
    };
    const Case cases[] = {
        {kButton, {1, 1, 1, 0, 0}, {0, 0, 0, 1, 1}},
        {kMenuButton, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 1}},
        {kPeripheralRow, {1, 0, 0, 1, 0}, {0, 1, 1, 0, 1}},
        {kPriorityArrow, {1, 1, 1, 1, 0}, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(::testing::Message() << c.kind.name << " key " << keys[k].key
                                              << (keys[k].repeat ? " repeated" : ""));
            KeyCatcher parent;
            int taps = 0;
            QWidget* target = c.kind.make(&parent, taps);
            sendKey(target, keys[k].key, keys[k].repeat);
            EXPECT_EQ(taps, c.taps[k]);
            EXPECT_EQ(parent.passedOn, c.passedOn[k]);
        }
    }
}

// A tap is a left press and a left release inside, on every kind; the window buttons too.
TEST(ClickableTest, ATapIsALeftPressAndReleaseInside) {
    static int windowCalls = 0;
    static const VeltrimWindowOperations fake = {
        [] {}, [] { ++windowCalls; }, [] {}, [] {}, [] { return false; }, [] { return 32; },
    };
    WindowFrame::setOperationsForTesting(&fake);
    const Kind kMinimize{"WindowButton", [](QWidget* parent, int&) -> QWidget* {
                             return new WindowButton(WindowButton::Kind::minimize,
                                                     _buttonColorData(), parent);
                         }};
    enum class Gesture { click, releasedOutside, rightClick, releaseAlone, pressAlone };
    const std::pair<Gesture, int> gestures[] = {{Gesture::click, 1},
                                                {Gesture::releasedOutside, 0},
                                                {Gesture::rightClick, 0},
                                                {Gesture::releaseAlone, 0},
                                                {Gesture::pressAlone, 0}};
    for (const Kind* kind :
         {&kButton, &kMenuButton, &kPeripheralRow, &kPriorityArrow, &kMinimize}) {
        for (const auto& [gesture, expected] : gestures) {
            SCOPED_TRACE(::testing::Message()
                         << kind->name << " gesture " << static_cast<int>(gesture));
            QWidget parent;
            int taps = 0;
            windowCalls = 0;
            QWidget* target = kind->make(&parent, taps);
            const QPoint inside = target->rect().center();
            const QPoint outside(target->width() + 10, inside.y());
            switch (gesture) {
                case Gesture::click:
                    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, inside);
                    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, inside);
                    break;
                case Gesture::releasedOutside:
                    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, inside);
                    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, outside);
                    break;
                case Gesture::rightClick:
                    sendMouse(target, QEvent::MouseButtonPress, Qt::RightButton, inside);
                    sendMouse(target, QEvent::MouseButtonRelease, Qt::RightButton, inside);
                    break;
                case Gesture::releaseAlone:
                    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, inside);
                    break;
                case Gesture::pressAlone:
                    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, inside);
                    break;
            }
            EXPECT_EQ(taps + windowCalls, expected);
        }
    }
    WindowFrame::setOperationsForTesting(nullptr);
}

// Reached with Tab, each draws its ring; focused by a click, none.
TEST(ClickableTest, TheFocusRingShowsForKeyboardFocus) {
    for (const Kind* kind : {&kMenuButton, &kPeripheralRow, &kPriorityArrow}) {
        SCOPED_TRACE(kind->name);
        QWidget window;
        int taps = 0;
        QWidget* target = kind->make(&window, taps);
        auto* other = new Button(
            QStringLiteral("Other"), [] {}, true, &window);
        other->move(0, 100);
        window.resize(260, 160);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
        const QImage plain = target->grab().toImage();
        target->setFocus(Qt::TabFocusReason);
        EXPECT_NE(target->grab().toImage(), plain);
        other->setFocus(Qt::OtherFocusReason);
        target->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(target->hasFocus());
        EXPECT_EQ(target->grab().toImage(), plain);
    }
}

// Tab reaches what can be pressed, and a selected menu row, so the focus can stay on it; the hand
// shows over what can be pressed now.
TEST(ClickableTest, FocusAndCursorFollowWhatCanBePressed) {
    QWidget parent;
    int taps = 0;
    auto handOrArrow = [](QWidget* widget) {
        EXPECT_TRUE(widget->testAttribute(Qt::WA_SetCursor));
        return widget->cursor().shape();
    };

    auto* button = static_cast<Button*>(kButton.make(&parent, taps));
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(handOrArrow(button), Qt::PointingHandCursor);
    button->setEnabled(false);
    EXPECT_EQ(handOrArrow(button), Qt::ArrowCursor);
    button->setEnabled(true);
    EXPECT_EQ(handOrArrow(button), Qt::PointingHandCursor);

    PriorityPicker picker(2, {}, &parent);
    EXPECT_EQ(picker.downArrow()->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(handOrArrow(picker.downArrow()), Qt::PointingHandCursor);
    picker.stepDown();
    EXPECT_EQ(handOrArrow(picker.downArrow()), Qt::ArrowCursor);
    picker.stepUp();
    EXPECT_EQ(handOrArrow(picker.downArrow()), Qt::PointingHandCursor);

    MenuButton row(MenuButtonState::normal, Icon::mouse, QStringLiteral("Mouse"), {}, true);
    EXPECT_EQ(row.focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(handOrArrow(&row), Qt::ArrowCursor);
    row.setProperties(Icon::mouse, QStringLiteral("Mouse"), {}, false);
    EXPECT_EQ(row.focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(handOrArrow(&row), Qt::PointingHandCursor);

    auto* tick = kPeripheralRow.make(&parent, taps);
    EXPECT_EQ(tick->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(handOrArrow(tick), Qt::PointingHandCursor);

    // The window buttons are the title bar's: pointer only, with the arrow as over the system's
    // caption buttons.
    WindowButton close(WindowButton::Kind::close, _buttonColorData());
    EXPECT_EQ(close.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(handOrArrow(&close), Qt::ArrowCursor);
}

// A press held while the button is disabled is dropped: enabled again, the release taps nothing.
TEST(ClickableTest, AButtonForgetsAPressAcrossADisable) {
    QWidget parent;
    int taps = 0;
    QWidget* button = kButton.make(&parent, taps);
    const QPoint inside = button->rect().center();
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, inside);
    button->setEnabled(false);
    button->setEnabled(true);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, inside);
    EXPECT_EQ(taps, 0);
}

}  // namespace
}  // namespace veltrim
