#include "vt_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "fonts.h"
#include "palette.h"

namespace veltrim::ui {

namespace {
GestureTracker::Axis gestureAxis(SliderAxis axis) {
    return axis == SliderAxis::vertical ? GestureTracker::Axis::vertical
                                        : GestureTracker::Axis::horizontal;
}
}  // namespace

VTSlider::VTSlider(SliderAxis axis, QWidget* parent)
    : QWidget(parent), _axis(axis), _gesture(gestureAxis(axis)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(GestureTracker::kPressTimeoutMs);
    connect(&_pressTimer, &QTimer::timeout, this,
            [this] { handleGesture(_gesture.pressDeadline()); });
    rebuild();
}

void VTSlider::setAxis(SliderAxis axis) {
    _axis = axis;
    _gesture.setAxis(gestureAxis(axis));
    rebuild();
}

void VTSlider::setValues(std::vector<double> values) {
    _values = std::move(values);
    rebuild();
}

void VTSlider::setScaleTransform(ScaleTransform transform) {
    _scaleTransformProperty = std::move(transform);
    rebuild();
}

void VTSlider::setLabels(std::optional<std::vector<double>> labels) {
    _labels = std::move(labels);
    rebuild();
}

void VTSlider::setShowLabels(bool show) {
    _showLabels = show;
    rebuild();
}

void VTSlider::setInitialValue(std::optional<double> value) {
    _initialValue = value;
    rebuild();
}

void VTSlider::rebuild() {
    // _dx and _dxInitialized survive rebuilds on purpose: a later drag continues from them.
    _computeProperties();
    _setDxPercentageForCurrentValue();
    updateGeometry();
    update();
}

void VTSlider::_computeProperties() {
    const ScaleTransform fixed = fixedScaleTransform();
    _p = computeSliderProperties(_axis, _values, _initialValue,
                                 fixed ? fixed : _scaleTransformProperty);
}

void VTSlider::_setDxPercentageForCurrentValue() {
    _dxPercentage = dxPercentageForValue(_p, _p.currentValue);
}

void VTSlider::_setDx(double length) {
    _dx = _dxPercentage * length;
    _dxInitialized = true;
}

void VTSlider::_updatePosition(double position, double length) {
    if (length <= 0 || position < 0 || position > length) return;
    _dx = position;
    _dxPercentage = position / length;
    _computeCurrentValue();
    _setDxPercentageForCurrentValue();
    update();
}

void VTSlider::_computeCurrentValue() {
    _p.currentValue = computeCurrentValue(_p, _dxPercentage);
}

void VTSlider::notifyChanged() {
    if (_onChanged) _onChanged(_p.currentValue);
}

void VTSlider::notifyChangeEnd() {
    if (_onChangeEnd) _onChangeEnd(_p.currentValue);
}

SliderMargins VTSlider::margins() const {
    int labelChars = 0;
    if (_showLabels) {
        for (double n : labelNumbers()) {
            labelChars = std::max<int>(labelChars, sliderNumberText(n).size());
        }
    }
    int valueChars = 0;
    if (_p.isVertical) {
        valueChars = std::max(sliderNumberText(_p.min).size(), sliderNumberText(_p.max).size());
    }
    return sliderMargins(_p.isVertical, _showLabels, labelChars, valueChars);
}

QRectF VTSlider::trackRect() const {
    const SliderMargins m = margins();
    if (_p.isVertical) {
        return QRectF(m.left, m.top, kSliderTrackThickness,
                      std::max(0.0, height() - m.top - m.bottom));
    }
    return QRectF(m.left, m.top, std::max(0.0, width() - m.left - m.right), kSliderTrackThickness);
}

double VTSlider::trackLength() const {
    const QRectF track = trackRect();
    return _p.isVertical ? track.height() : track.width();
}

double VTSlider::alongTrack(QPointF widgetPosition) const {
    const QRectF track = trackRect();
    return _p.isVertical ? widgetPosition.y() - track.top() : widgetPosition.x() - track.left();
}

std::vector<double> VTSlider::labelNumbers() const {
    return _labels ? *_labels : _p.sortedValues;
}

QSize VTSlider::sizeHint() const {
    const SliderMargins m = margins();
    const int across = static_cast<int>(std::ceil(m.left + kSliderTrackThickness + m.right));
    const int acrossH = static_cast<int>(std::ceil(m.top + kSliderTrackThickness + m.bottom));
    return _p.isVertical ? QSize(across, 240) : QSize(240, acrossH);
}

QSize VTSlider::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return _p.isVertical ? QSize(hint.width(), 64) : QSize(64, hint.height());
}

void VTSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double length = trackLength();
    const bool vertical = _p.isVertical;
    painter.translate(track.topLeft());
    painter.setPen(Qt::NoPen);

    const QRectF bar = vertical ? QRectF(0, 0, kSliderTrackThickness, length)
                                : QRectF(0, 0, length, kSliderTrackThickness);
    painter.setBrush(palette::color(palette::kField));
    painter.drawRoundedRect(bar, 8, 8);

    const QRectF fill = sliderFillRect(vertical, _dxPercentage, length);
    painter.setBrush(palette::color(palette::kAccent));
    if (fill.width() > 0 && fill.height() > 0) painter.drawRoundedRect(fill, 8, 8);
    painter.drawEllipse(sliderThumbRect(vertical, _dxPercentage, length));

    const double lineHeight = textStyleLineHeight(TextStyle::body);
    const QColor white = palette::color(palette::kWhite);
    if (vertical) {
        drawStyledText(painter, sliderValueTextTopLeft(length, lineHeight),
                       sliderNumberText(_p.currentValue), TextStyle::body, white);
    }
    if (_showLabels) {
        for (double n : labelNumbers()) {
            const QString text = sliderNumberText(n);
            const double fraction = _p.scaleTransform(valueFraction(_p, n));
            drawStyledText(painter,
                           sliderLabelTopLeft(vertical, fraction, length, text.size(), lineHeight),
                           text, TextStyle::body, white);
        }
    }
}

void VTSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    handleGesture(_gesture.pointerDown(event->position()));
    _pressTimer.start();
    event->accept();
}

void VTSlider::mouseMoveEvent(QMouseEvent* event) {
    handleGesture(_gesture.pointerMove(event->position()));
}

void VTSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    _pressTimer.stop();
    handleGesture(_gesture.pointerUp(event->position()));
}

void VTSlider::handleGesture(const GestureTracker::Event& gesture) {
    using Kind = GestureTracker::Event::Kind;
    switch (gesture.kind) {
        case Kind::press:
            _updatePosition(alongTrack(gesture.position), trackLength());
            notifyChanged();
            notifyChangeEnd();
            break;
        case Kind::dragUpdate: {
            _pressTimer.stop();
            const double length = trackLength();
            if (!_dxInitialized) _setDx(length);
            _updatePosition(_dx + gesture.delta, length);
            notifyChanged();
            break;
        }
        case Kind::dragEnd:
            notifyChanged();
            notifyChangeEnd();
            break;
        case Kind::none:
            break;
    }
}

}  // namespace veltrim::ui
