#pragma once

#include <QFocusEvent>
#include <QWidget>

namespace veltrim::ui {

/// Whether a control draws its keyboard focus ring: while it has the focus and the focus came by
/// the keyboard (Tab, Backtab, a shortcut, or handed back by the control's own floating panel),
/// or its keys have been used since. A click or the window's first focus shows no ring, as in
/// other desktop programs.
class FocusRing {
public:
    void focusIn(const QFocusEvent* event) {
        const Qt::FocusReason reason = event->reason();
        _byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    }
    void focusOut() { _byKeyboard = false; }
    void keyUsed() { _byKeyboard = true; }
    void pointerUsed() { _byKeyboard = false; }
    bool shown(const QWidget* widget) const { return _byKeyboard && widget->hasFocus(); }

private:
    bool _byKeyboard = false;
};

}  // namespace veltrim::ui
