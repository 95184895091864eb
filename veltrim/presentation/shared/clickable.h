#pragma once

#include <QAccessible>
#include <QWidget>
#include <functional>

#include "focus_ring.h"

namespace veltrim {

// What the screens' small click targets have in common: a tap is a left press and a left release
// inside the widget; Space, Return and Enter tap it while it has the focus, which only Tab gives
// (so the focus ring shows for keyboard users alone); the hand cursor shows while it is enabled,
// and a disabled one taps nothing. A tap runs the callback, or what a subclass's tap() does.
class Clickable : public QWidget {
    Q_OBJECT

public:
    explicit Clickable(std::function<void()> onTap = {}, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    // Whether the keyboard focus ring shows now.
    bool showsFocusRing() const { return focusRingShown(); }
    // What a tap does (assistive technology presses this way). A failure of the action is
    // reported to the user (notices::report) and ends only that action.
    void press() { tap(); }

    // How screen readers see it: the role, and what its state adds (selected, checked). The
    // name is the widget's accessible name.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    virtual void addAccessibleState(QAccessible::State& state) const { Q_UNUSED(state); }

protected:
    // What a held activation key's repeats do.
    enum class KeyRepeat {
        tap,      // each repeat taps again
        swallow,  // taken, and nothing happens
        passOn,   // left to the parent, as keys the widget does not use
    };
    void setKeyRepeat(KeyRepeat repeat) { _keyRepeat = repeat; }

    virtual void tap();
    // The keys that tap: Space, Return and Enter.
    virtual bool isActivationKey(int key) const;

    bool focusRingShown() const { return _focusRing.shown(this); }
    // Forgets a press in progress: its release taps nothing.
    void cancelPress() { _pressed = false; }
    // Runs an action of the widget's own as tap() runs the callback: a failure is reported.
    void runReported(const std::function<void()>& action);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> _onTap;
    bool _pressed = false;
    KeyRepeat _keyRepeat = KeyRepeat::tap;
    ui::FocusRing _focusRing;
};

}  // namespace veltrim
