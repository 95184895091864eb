#pragma once

#include <QWidget>
#include <functional>

#include "focus_ring.h"

namespace veltrim::ui {

/// A 28 px colour dot; a 4 px ring marks it when selected or hovered. A tap calls onTap.
/// Given a focus policy (a standalone dot), Space and Enter tap it too; a white ring shows the
/// keyboard focus, or a keyboard cursor kept by a picker (setFocusMarked).
class ColorBox : public QWidget {
public:
    static constexpr int kSize = 28;

    explicit ColorBox(QRgb color = 0xFFFFFFFF, QWidget* parent = nullptr);

    void setColor(QRgb color);
    void setSelected(bool selected);
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    /// The white keyboard ring, for a picker that moves a cursor over its dots.
    void setFocusMarked(bool marked);
    /// What a tap does.
    void tap();

    QRgb color() const { return _color; }
    bool isSelected() const { return _isSelected; }
    bool isHovered() const { return _isHovered; }
    /// Whether the ring is drawn.
    bool showsRing() const { return _isSelected || _isHovered; }
    /// Whether the white keyboard ring is drawn.
    bool showsFocusRing() const { return _focusMarked || _focusRing.shown(this); }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRgb _color;
    bool _isSelected = false;
    bool _isHovered = false;
    bool _pressed = false;
    bool _focusMarked = false;
    FocusRing _focusRing;
    std::function<void()> _onTap;
};

}  // namespace veltrim::ui
