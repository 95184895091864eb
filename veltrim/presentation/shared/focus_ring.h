#pragma once

#include <QFocusEvent>
#include <QWidget>

namespace veltrim {

// Whether a control draws its focus ring: only while its focus came from the keyboard (Tab,
// Shift+Tab, a shortcut), as desktop programs do. A click, or the window handing the focus to
// its first control when it is activated, shows none; a window activated again gives a control
// back the ring it had.
class FocusRing {
public:
    void focusIn(const QFocusEvent* event) {
        if (!keepsState(event->reason())) {
            _fromKeyboard = event->reason() == Qt::TabFocusReason ||
                            event->reason() == Qt::BacktabFocusReason ||
                            event->reason() == Qt::ShortcutFocusReason;
        }
    }
    void focusOut(const QFocusEvent* event) {
        if (!keepsState(event->reason())) _fromKeyboard = false;
    }
    bool visible(const QWidget* widget) const { return _fromKeyboard && widget->hasFocus(); }

private:
    // The focus leaving and coming back with the window, or around a popup of the window.
    static bool keepsState(Qt::FocusReason reason) {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    bool _fromKeyboard = false;
};

}  // namespace veltrim
