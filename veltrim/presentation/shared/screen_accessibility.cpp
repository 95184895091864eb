/*
 * Builds the screen-reader interfaces for the screens' painted widgets and installs the factory
 * that hands them to Qt. The factory picks an interface by the widget's type. Chips get their edit
 * badge as a child item, and other Clickables get their own role, state and a press action. Window
 * buttons get their name and a press action, and the menus and the two message widgets get fixed
 * roles. Widgets it does not match get nullptr, which leaves them to other installed factories and
 * Qt's defaults.
 */
#include "presentation/shared/screen_accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "accessibility.h"
#include "presentation/peripherals_menu.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles_menu.h"
#include "presentation/shared/clickable.h"
#include "presentation/shared/notice.h"
#include "presentation/shared/undo_toast.h"
#include "presentation/shared/window_buttons.h"

namespace veltrim {

namespace {

// Role and extra state come from the Clickable itself, so each subclass decides how it is
// announced.
class ClickableAccessible : public QAccessibleWidget {
public:
    explicit ClickableAccessible(Clickable* clickable)
        : QAccessibleWidget(clickable, clickable->accessibleRole()) {}

    Clickable* clickable() const { return static_cast<Clickable*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        clickable()->addAccessibleState(state);
        return state;
    }
    QStringList actionNames() const override {
        // The press action comes first, ahead of the widget's inherited actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) return clickable()->press();
        QAccessibleWidget::doAction(name);
    }
};

ui::AccessibleItems::Source badgeItem(ProfileChip* chip) {
    QPointer<ProfileChip> guarded(chip);
    ui::AccessibleItems::Source source;
    source.role = QAccessible::Button;
    // The badge exists as a child only while the chip is alive and its profile is not locked;
    // otherwise the chip reports no children.
    source.count = [guarded] { return guarded && !guarded->profile()->isLocked() ? 1 : 0; };
    source.name = [guarded](int) {
        return QStringLiteral("Edit %1").arg(QString::fromStdString(guarded->profile()->name()));
    };
    source.press = [guarded](int) { guarded->pressBadge(); };
    source.rect = [guarded](int) {
        // badgeRect is in the chip's own coordinates; shifting it by the chip's screen origin
        // gives the screen rectangle Qt expects.
        return ProfileChip::badgeRect().translated(guarded->mapToGlobal(QPoint(0, 0)));
    };
    return source;
}

// A chip: a list item whose one child is its edit badge.
class ProfileChipAccessible : public ClickableAccessible {
public:
    explicit ProfileChipAccessible(ProfileChip* chip)
        : ClickableAccessible(chip), _badge(this, badgeItem(chip)) {}

    int childCount() const override { return _badge.count(); }
    QAccessibleInterface* child(int index) const override {
        // item() is called through a non-const reference, hence the cast inside this const
        // override.
        return const_cast<ui::AccessibleItems&>(_badge).item(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return _badge.indexOf(child);
    }
    // Hit testing returns no child, so the badge is reached through the child list, not by
    // position.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    ui::AccessibleItems _badge;
};

class WindowButtonAccessible : public QAccessibleWidget {
public:
    explicit WindowButtonAccessible(WindowButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    WindowButton* button() const { return static_cast<WindowButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return button()->name();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) button()->press();
    }
};

QAccessibleInterface* screenFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    // Chips are tested before Clickable because a ProfileChip is also a Clickable and would
    // otherwise get the plain interface without its badge child.
    if (auto* chip = dynamic_cast<ProfileChip*>(widget)) return new ProfileChipAccessible(chip);
    if (auto* clickable = dynamic_cast<Clickable*>(widget)) {
        return new ClickableAccessible(clickable);
    }
    if (auto* button = dynamic_cast<WindowButton*>(widget)) {
        return new WindowButtonAccessible(button);
    }
    if (dynamic_cast<PeripheralsMenu*>(widget) != nullptr) {
        return new QAccessibleWidget(widget, QAccessible::List);
    }
    if (dynamic_cast<ProfilesMenu*>(widget) != nullptr) {
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    }
    // What they tell is read out when they show: alerts, not plain panels.
    if (dynamic_cast<UndoToast*>(widget) != nullptr || dynamic_cast<Notice*>(widget) != nullptr) {
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    }
    return nullptr;
}

}  // namespace

void installScreenAccessibility() {
    // A second call returns at once, so the factories are not installed twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    ui::installAccessibility();
    QAccessible::installFactory(screenFactory);
}

}  // namespace veltrim
