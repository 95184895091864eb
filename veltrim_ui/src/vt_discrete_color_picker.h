#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "focus_ring.h"

namespace veltrim::ui {

class ColorBox;

/// A fixed palette of colour dots in wrapping rows; a tap marks a dot and reports its colour.
/// The marked colour follows the owner only when the owner's selectedColor changes.
/// Keyboard: the arrows (and Home, End) move a cursor over the dots, starting at the marked one;
/// Space or Enter taps the dot under the cursor.
class VTDiscreteColorPicker : public QWidget {
public:
    static constexpr int kSpacing = 8;

    /// Marks selectedColor, or the first colour when absent.
    explicit VTDiscreteColorPicker(std::vector<QRgb> colors = {},
                                   std::optional<QRgb> selectedColor = std::nullopt,
                                   QWidget* parent = nullptr);

    void setColors(std::vector<QRgb> colors);
    /// Moves the mark only when the value differs from the previous one (absent is a value).
    void setSelectedColor(std::optional<QRgb> selectedColor);
    /// Rebuild that marks the owner's colour whatever the user tapped since.
    void showSelectedColor(std::optional<QRgb> selectedColor);
    void setOnSelect(std::function<void(QRgb)> onSelect) { _onSelect = std::move(onSelect); }

    /// The marked colour.
    QRgb selectedColor() const { return _selectedColor; }
    const std::vector<QRgb>& colors() const { return _colors; }
    const std::vector<ColorBox*>& boxes() const { return _boxes; }
    /// The dot under the keyboard cursor; -1 while the picker has no keyboard focus.
    int cursor() const { return _cursor; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void resetSelection();
    void onBoxTapped(QRgb color);
    void layoutBoxes();
    void markBoxes();
    void moveCursor(int index);

    std::vector<QRgb> _colors;
    std::optional<QRgb> _selectedColorProperty;
    std::function<void(QRgb)> _onSelect;
    QRgb _selectedColor = 0xFFFFFFFF;
    std::vector<ColorBox*> _boxes;
    int _cursor = -1;
    FocusRing _focusRing;
};

}  // namespace veltrim::ui
