#include "vt_color_picker_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "accessibility.h"
#include "callback_guard.h"
#include "color_box.h"
#include "color_math.h"
#include "overlay_layer.h"
#include "overlay_math.h"
#include "palette.h"
#include "shadow.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"

namespace veltrim::ui {

namespace {

constexpr double kElevation = 8;
constexpr double kRadius = 8;

// The floating panel; its widget is larger than the painted panel so that the shadow and the
// continuous picker's thumb can overhang it.
class ColorPanel : public QWidget {
public:
    ColorPanel(QWidget* parent, const QRectF& panel, std::function<void()> onEscape)
        : QWidget(parent), _margin(shadowReach(kElevation)), _onEscape(std::move(onEscape)) {
        setObjectName(QStringLiteral("colorPanel"));
        setGeometry(panel.adjusted(-_margin, -_margin, _margin, _margin).toAlignedRect());
    }
    QRectF panelRect() const { return rect().adjusted(_margin, _margin, -_margin, -_margin); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintElevationShadow(painter, panelRect(), kRadius, kElevation);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::color(palette::kField));
        painter.drawRoundedRect(panelRect(), kRadius, kRadius);
    }

    // Keys the picker leaves alone come here; Escape closes without a choice.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
        event->accept();
        _onEscape();
    }

private:
    double _margin;
    std::function<void()> _onEscape;
};

}  // namespace

VTColorPickerOverlay::VTColorPickerOverlay(QRgb color, QWidget* parent)
    : QWidget(parent), _color(color), _selectedColor(color) {
    _dot = new ColorBox(_selectedColor, this);
    _dot->setSelected(false);
    _dot->setFocusPolicy(Qt::StrongFocus);
    _dot->setOnTap([this] { _showOverlay(); });
    setFocusProxy(_dot);
    setFixedSize(ColorBox::kSize, ColorBox::kSize);
}

VTColorPickerOverlay::~VTColorPickerOverlay() {
    // A panel whose dot is gone has nobody to report to; it goes with the dot.
    removeEntry(false);
}

void VTColorPickerOverlay::setColor(QRgb color) {
    if (color == _color) return;
    showColor(color);
}

void VTColorPickerOverlay::showColor(QRgb color) {
    _color = color;
    _selectedColor = color;
    _dot->setColor(_selectedColor);
    notifyAccessibleValue(this);
}

QSize VTColorPickerOverlay::sizeHint() const {
    return {ColorBox::kSize, ColorBox::kSize};
}

OverlayLayer* VTColorPickerOverlay::openEntry() const {
    return _overlayEntry && !_overlayEntry->isRemoved() ? _overlayEntry.data() : nullptr;
}

QWidget* VTColorPickerOverlay::openPanel() const {
    OverlayLayer* entry = openEntry();
    return entry ? entry->findChild<QWidget*>(QStringLiteral("colorPanel")) : nullptr;
}

void VTColorPickerOverlay::_showOverlay() {
    removeEntry();
    _openedByKeyboard = _dot->showsFocusRing();
    _overlayEntry = _createOverlayEntry();
}

OverlayLayer* VTColorPickerOverlay::_createOverlayEntry() {
    auto* entry = new OverlayLayer(this);
    const QPointF dotTopLeft = _dot->mapTo(window(), QPoint(0, 0));
    const double content = kColorPanelWidth - 2 * kColorPanelPadding;

    QWidget* picker = nullptr;
    double pickerHeight = 0;
    if (_isDiscrete) {
        // No selected colour: the panel marks the first one.
        auto* discrete = new VTDiscreteColorPicker(_colors, std::nullopt);
        discrete->setOnSelect([this](QRgb c) { _onSelect(c); });
        const WrapLayout layout =
            wrapLayout(static_cast<int>(_colors.size()), ColorBox::kSize,
                       VTDiscreteColorPicker::kSpacing, VTDiscreteColorPicker::kSpacing, content);
        discrete->resize(static_cast<int>(layout.width), static_cast<int>(layout.height));
        pickerHeight = layout.height;
        picker = discrete;
    } else {
        auto* continuous = new VTContinuousColorPicker(_selectedColor);
        continuous->setOnSelect([this](QRgb c) { _onSelect(c); });
        pickerHeight = VTContinuousColorPicker::kBarHeight;
        picker = continuous;
    }

    const QRectF panelRect = colorPanelRect(dotTopLeft, pickerHeight + 2 * kColorPanelPadding);
    _panelRect = panelRect;
    auto* panel = new ColorPanel(entry, panelRect, [this] { removeEntry(); });
    picker->setParent(panel);
    const QRectF inner = panel->panelRect().adjusted(kColorPanelPadding, kColorPanelPadding,
                                                     -kColorPanelPadding, -kColorPanelPadding);
    if (_isDiscrete) {
        picker->move(static_cast<int>(std::round(inner.center().x() - picker->width() / 2.0)),
                     static_cast<int>(std::round(inner.center().y() - picker->height() / 2.0)));
    } else {
        // The bar fills the content box; its slot is the thumb's height, centred on the bar.
        picker->setGeometry(static_cast<int>(inner.left()),
                            static_cast<int>(inner.top()) - VTContinuousColorPicker::kMarginY,
                            static_cast<int>(content), VTContinuousColorPicker::kSlotHeight);
    }
    picker->show();
    panel->show();
    // The keyboard goes on in the panel: arrows, Enter, Escape.
    picker->setFocus(Qt::OtherFocusReason);
    // Taps on the layer or on the panel around the picker close without a choice.
    entry->setOnOutsideTap([this] { removeEntry(); });
    return entry;
}

void VTColorPickerOverlay::_onSelect(QRgb color) {
    _selectedColor = color;
    _dot->setColor(_selectedColor);
    removeEntry(true, true);
    invokeCallback(_onSelectCallback, _selectedColor);
}

void VTColorPickerOverlay::removeEntry(bool restoreFocus, bool choiceMade) {
    if (_overlayEntry) {
        // The focus came from the dot; it goes back there rather than to nowhere.
        QWidget* focus = QApplication::focusWidget();
        const bool focusInPanel = focus && _overlayEntry->isAncestorOf(focus);
        // Closed without a choice: a keyboard burst still pending in the picker reports nothing.
        if (!choiceMade) {
            for (QWidget* child : _overlayEntry->findChildren<QWidget*>()) {
                if (auto* picker = dynamic_cast<VTContinuousColorPicker*>(child)) {
                    picker->setOnSelect({});
                }
            }
        }
        _overlayEntry->remove();
        if (focusInPanel && restoreFocus) {
            _dot->setFocus(_openedByKeyboard ? FocusRing::kKeyboardHandBack : Qt::MouseFocusReason);
        }
    }
    _overlayEntry = nullptr;
}

}  // namespace veltrim::ui
