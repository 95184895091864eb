#pragma once

#include <QFocusEvent>
#include <QWidget>

namespace veltrim::ui {

/// Whether a control draws its keyboard focus ring: while it has the focus and the focus came by
/// the keyboard (Tab, Backtab, a shortcut), or its keys have been used since. A click, a plain
/// setFocus or the window handing the focus to its first control shows none, as in other desktop
/// programs; the focus leaving and coming back with the window, or around a popup, keeps the ring
/// the control had.
class FocusRing {
public:
    /// The reason a control's own floating panel gives when it hands the focus back after
    /// keyboard use, so that the ring comes back with it.
    static constexpr Qt::FocusReason kKeyboardHandBack = Qt::ShortcutFocusReason;

    void focusIn(const QFocusEvent* event) {
        const Qt::FocusReason reason = event->reason();
        if (keepsState(reason)) return;
        _byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason;
    }
    void focusOut(const QFocusEvent* event) {
        if (!keepsState(event->reason())) _byKeyboard = false;
    }
    void keyUsed() { _byKeyboard = true; }
    void pointerUsed() { _byKeyboard = false; }
    bool shown(const QWidget* widget) const { return _byKeyboard && widget->hasFocus(); }

private:
    static bool keepsState(Qt::FocusReason reason) {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    bool _byKeyboard = false;
};

}  // namespace veltrim::ui
