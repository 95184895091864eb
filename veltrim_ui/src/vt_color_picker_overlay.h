#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace veltrim::ui {

class ColorBox;
class OverlayLayer;

/// A colour dot that opens a floating panel to its left, in the window's overlay, with a
/// discrete or a continuous picker. A choice closes the panel and reports the colour once;
/// a tap outside the picker closes it without reporting. Keyboard: Space or Enter on the dot
/// opens the panel with the focus in its picker; Escape closes it; the focus returns to the dot.
class VTColorPickerOverlay : public QWidget {
public:
    explicit VTColorPickerOverlay(QRgb color = 0xFFFF0000, QWidget* parent = nullptr);
    ~VTColorPickerOverlay() override;

    /// Palette of the discrete picker.
    void setColors(std::vector<QRgb> colors) { _colors = std::move(colors); }
    /// Rebuild with the owner's colour: the dot follows it when it differs from the last one.
    void setColor(QRgb color);
    /// Rebuild that shows the owner's colour whatever the user chose since.
    void showColor(QRgb color);
    void setOnSelect(std::function<void(QRgb)> onSelect) {
        _onSelectCallback = std::move(onSelect);
    }
    /// Discrete picker over the colours, or else the continuous gradient picker.
    void setDiscrete(bool isDiscrete) { _isDiscrete = isDiscrete; }

    QRgb selectedColor() const { return _selectedColor; }
    ColorBox* dot() const { return _dot; }
    /// The open panel's layer, or null when closed.
    OverlayLayer* openEntry() const;
    /// The open panel (its painted rectangle is panelRect()), or null.
    QWidget* openPanel() const;
    /// The panel's painted rectangle in window coordinates, as placed at the last opening.
    QRectF panelRect() const { return _panelRect; }

    void _showOverlay();

    QSize sizeHint() const override;

private:
    OverlayLayer* _createOverlayEntry();
    void _onSelect(QRgb color);
    void removeEntry(bool restoreFocus = true, bool choiceMade = false);

    std::vector<QRgb> _colors;
    QRgb _color;
    std::function<void(QRgb)> _onSelectCallback;
    bool _isDiscrete = false;
    QRgb _selectedColor;
    ColorBox* _dot = nullptr;
    QPointer<OverlayLayer> _overlayEntry;
    QRectF _panelRect;
    // The panel was opened from the keyboard: the focus goes back with its ring.
    bool _openedByKeyboard = false;
};

}  // namespace veltrim::ui
