/*
 * A wrapping grid of colour boxes, one child box per palette colour, laid out again on every
 * resize. _selectedColorProperty is the owner's value and _selectedColor is the marked colour,
 * which a tap or Enter changes and reports. _cursor is the keyboard cursor's index, or -1 when
 * none is shown. markBoxes applies both the mark and the cursor to the boxes after any change.
 */
#include "vt_discrete_color_picker.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "accessibility.h"
#include "callback_guard.h"
#include "color_box.h"
#include "color_math.h"

namespace veltrim::ui {

VTDiscreteColorPicker::VTDiscreteColorPicker(std::vector<QRgb> colors,
                                             std::optional<QRgb> selectedColor, QWidget* parent)
    : QWidget(parent), _selectedColorProperty(selectedColor) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth, since the number of rows depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Assigned before resetSelection, so with no owner colour the first palette colour is marked;
    // setColors then stores the same list again.
    _colors = colors;
    resetSelection();
    setColors(std::move(colors));
}

void VTDiscreteColorPicker::setColors(std::vector<QRgb> colors) {
    _colors = std::move(colors);
    // Every box is rebuilt from scratch whenever the palette changes.
    for (ColorBox* box : _boxes) delete box;
    _boxes.clear();
    // An empty palette takes no focus.
    setFocusPolicy(_colors.empty() ? Qt::NoFocus : Qt::StrongFocus);
    // A focused picker keeps a cursor, moved to the first box; otherwise no cursor is shown.
    _cursor = hasFocus() && !_colors.empty() ? 0 : -1;
    for (QRgb color : _colors) {
        auto* box = new ColorBox(color, this);
        // The colour is captured by value, so each box reports its own colour.
        box->setOnTap([this, color] { onBoxTapped(color); });
        box->show();
        _boxes.push_back(box);
    }
    markBoxes();
    layoutBoxes();
    updateGeometry();
}

void VTDiscreteColorPicker::setSelectedColor(std::optional<QRgb> selectedColor) {
    // Only a change of the owner's value moves the mark; otherwise the user's last tap stays.
    if (selectedColor == _selectedColorProperty) return;
    _selectedColorProperty = selectedColor;
    resetSelection();
    markBoxes();
}

void VTDiscreteColorPicker::showSelectedColor(std::optional<QRgb> selectedColor) {
    // Always overrides the mark, even if the owner's value is unchanged.
    _selectedColorProperty = selectedColor;
    resetSelection();
    markBoxes();
}

void VTDiscreteColorPicker::resetSelection() {
    if (_selectedColorProperty) {
        _selectedColor = *_selectedColorProperty;
    } else if (!_colors.empty()) {
        _selectedColor = _colors.front();
    }
}

void VTDiscreteColorPicker::onBoxTapped(QRgb color) {
    _selectedColor = color;
    markBoxes();
    notifyAccessibleValue(this);
    invokeCallback(_onSelect, color);
}

void VTDiscreteColorPicker::markBoxes() {
    for (std::size_t i = 0; i < _boxes.size(); ++i) {
        // Marks by colour, so duplicate colours are all marked together.
        _boxes[i]->setSelected(_boxes[i]->color() == _selectedColor);
        _boxes[i]->setFocusMarked(static_cast<int>(i) == _cursor);
    }
}

void VTDiscreteColorPicker::moveCursor(int index) {
    // Pinned to the boxes: with 5 boxes, index 7 becomes 4 and -1 becomes 0, so Left on the first
    // box stays put.
    _cursor = _boxes.empty() ? -1 : std::clamp(index, 0, static_cast<int>(_boxes.size()) - 1);
    markBoxes();
}

void VTDiscreteColorPicker::keyPressEvent(QKeyEvent* event) {
    if (_cursor < 0 && !_boxes.empty()) {
        // Keys on a picker focused by a click: the cursor appears on the marked dot first.
        _focusRing.keyUsed();
        const auto marked = std::find(_colors.begin(), _colors.end(), _selectedColor);
        // The key below then acts from that cursor: Right on a marked third box lands on the
        // fourth.
        moveCursor(marked == _colors.end() ? 0 : static_cast<int>(marked - _colors.begin()));
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            moveCursor(_cursor - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            moveCursor(_cursor + 1);
            break;
        case Qt::Key_Home:
            moveCursor(0);
            break;
        case Qt::Key_End:
            moveCursor(static_cast<int>(_boxes.size()) - 1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Boxes and colours are index-aligned because both come from the same list.
            if (!event->isAutoRepeat() && _cursor >= 0) onBoxTapped(_colors[_cursor]);
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void VTDiscreteColorPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    // The cursor appears only for keyboard focus, on the marked box or else the first.
    if (!_focusRing.shown(this)) return;
    const auto marked = std::find(_colors.begin(), _colors.end(), _selectedColor);
    moveCursor(marked == _colors.end() ? 0 : static_cast<int>(marked - _colors.begin()));
}

void VTDiscreteColorPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    // Leaving the focus hides the cursor.
    _cursor = -1;
    markBoxes();
}

void VTDiscreteColorPicker::layoutBoxes() {
    const WrapLayout layout =
        wrapLayout(static_cast<int>(_boxes.size()), ColorBox::kSize, kSpacing, kSpacing, width());
    for (std::size_t i = 0; i < _boxes.size(); ++i) {
        _boxes[i]->move(layout.positions[i].toPoint());
    }
}

QSize VTDiscreteColorPicker::sizeHint() const {
    const WrapLayout layout =
        wrapLayout(static_cast<int>(_colors.size()), ColorBox::kSize, kSpacing, kSpacing, 1e9);
    return {static_cast<int>(layout.width), static_cast<int>(layout.height)};
}

int VTDiscreteColorPicker::heightForWidth(int width) const {
    // Rounded up so fractional heights never clip the last row.
    return static_cast<int>(std::ceil(
        wrapLayout(static_cast<int>(_colors.size()), ColorBox::kSize, kSpacing, kSpacing, width)
            .height));
}

void VTDiscreteColorPicker::resizeEvent(QResizeEvent*) {
    layoutBoxes();
}

}  // namespace veltrim::ui
