#pragma once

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
