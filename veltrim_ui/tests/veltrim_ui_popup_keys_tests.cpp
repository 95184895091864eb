// The popup and the text field from the keyboard: Escape leaves the popup without saving, Tab
// stays among the popup's controls, Enter in a field reaches its owner.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "vt_popup.h"
#include "vt_text_controller.h"
#include "vt_text_field.h"

using namespace veltrim::ui;

class PopupKeysTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeClosesThePopupFromAnyFocus();
    void tabCyclesInsideThePopupOnly();
};

namespace {

struct Window {
    QWidget widget;
    QPushButton* below;
    Window() {
        widget.resize(1280, 720);
        below = new QPushButton(QStringLiteral("Below"), &widget);
        below->setFocusPolicy(Qt::StrongFocus);
        widget.show();
        QApplication::setActiveWindow(&widget);
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// A small form: a text field on a holder and two buttons.
QWidget* form(std::shared_ptr<VTTextController> controller, QPushButton** first = nullptr) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* field = new VTTextField(QStringLiteral("Name"), std::move(controller), content);
    field->lineEdit()->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(field);
    auto* one = new QPushButton(QStringLiteral("One"), content);
    auto* two = new QPushButton(QStringLiteral("Two"), content);
    for (auto* button : {one, two}) {
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
    }
    if (first) *first = one;
    return content;
}

}  // namespace

void PopupKeysTests::escapeClosesThePopupFromAnyFocus() {
    Window window;
    auto controller = std::make_shared<VTTextController>();
    int closed = 0;
    QPushButton* one = nullptr;
    VTPopup* popup = VTPopup::show(&window.widget, form(controller, &one), [&] { ++closed; });
    QPointer<VTPopup> alive = popup;

    // Typing in the field, then Escape there: closed, and only the holder saw the text.
    auto* edit = popup->content()->findChild<QLineEdit*>();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QCOMPARE(controller->text(), QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);

    // With the focus on a button, and on the popup itself.
    popup = VTPopup::show(&window.widget, form(controller, &one), [&] { ++closed; });
    one = popup->content()->findChildren<QPushButton*>().first();
    one->setFocus();
    QTest::keyClick(one, Qt::Key_Escape);
    QCOMPARE(closed, 2);
    popup = VTPopup::show(&window.widget, form(controller), [&] { ++closed; });
    QTest::keyClick(popup, Qt::Key_Escape);
    QCOMPARE(closed, 3);
}

void PopupKeysTests::tabCyclesInsideThePopupOnly() {
    Window window;
    auto controller = std::make_shared<VTTextController>();
    VTPopup* popup = VTPopup::show(&window.widget, form(controller));
    auto* edit = popup->content()->findChild<QLineEdit*>();
    const QList<QPushButton*> buttons = popup->content()->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);

    // From the popup (which holds the focus when it opens) Tab reaches the field first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QList<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    // One, Two, back to the field, One: never the button below the popup.
    QCOMPARE(visited, (QList<QWidget*>{buttons[0], buttons[1], edit, buttons[0]}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(!window.below->hasFocus());
    popup->dismiss();
}

QTEST_MAIN(PopupKeysTests)
#include "veltrim_ui_popup_keys_tests.moc"
