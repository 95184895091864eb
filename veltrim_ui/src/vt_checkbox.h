#pragma once

#include <QWidget>
#include <functional>

#include "focus_ring.h"

namespace veltrim::ui {

/// A 16 px on/off box. A tap (or Space while it has the focus) flips it and reports the new
/// value; the owner's value wins on every rebuild.
class VTCheckbox : public QWidget {
public:
    static constexpr int kSize = 16;

    explicit VTCheckbox(bool value = false, QWidget* parent = nullptr);

    /// Rebuild with the owner's value: always taken, even if the user flipped the box since.
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged) { _onChanged = std::move(onChanged); }

    /// What the box shows.
    bool value() const { return _value; }
    /// What a tap does: flips the box and reports the new value.
    void toggle();

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool _value;
    bool _pressed = false;
    std::function<void(bool)> _onChanged;
    FocusRing _focusRing;
};

}  // namespace veltrim::ui
