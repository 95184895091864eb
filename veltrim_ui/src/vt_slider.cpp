/*
 * Implements a slider over a list of values, drawn along a vertical or horizontal track with an
 * optional scale transform, number labels and, when vertical, the current value as text. Every
 * derived number lives in _p, which rebuild() recomputes from the setters. The thumb's place is
 * kept as _dxPercentage, a fraction of the track, and as _dx in pixels for drags. Pointer input
 * goes through a GestureTracker, whose press, drag-update and drag-end events feed handleGesture.
 * Keys step through the values, and a key burst reports the end of a run of steps. Every change
 * reports onChanged with an accessibility notice; the end of a tap, drag, chosen value or key
 * burst also reports onChangeEnd.
 */
#include "vt_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "accessibility.h"
#include "callback_guard.h"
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
    : QWidget(parent),
      _axis(axis),
      _gesture(gestureAxis(axis)),
      _keyBurst([this] {
          notifyChanged();
          notifyChangeEnd();
      }) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(GestureTracker::kPressTimeoutMs);
    // When the press timeout passes without a release, the tracker is asked for its event at that
    // deadline, so a held press can resolve before the pointer is lifted.
    connect(&_pressTimer, &QTimer::timeout, this,
            [this] { handleGesture(_gesture.pressDeadline()); });
    rebuild();
}

void VTSlider::setAxis(SliderAxis axis) {
    _axis = axis;
    _gesture.setAxis(gestureAxis(axis));
    rebuild();
}

// Equal lists return early, so repeated identical lists cost a comparison and no recomputation.
void VTSlider::setValues(std::vector<double> values) {
    // Owners hand the same lists at every rebuild (260 DPI steps); only a change recomputes.
    if (values == _values) return;
    _values = std::move(values);
    rebuild();
}

// Has no effect on the result while fixedScaleTransform() returns a transform; see
// _computeProperties.
void VTSlider::setScaleTransform(ScaleTransform transform) {
    _scaleTransformProperty = std::move(transform);
    rebuild();
}

void VTSlider::setLabels(std::optional<std::vector<double>> labels) {
    if (labels == _labels) return;
    _labels = std::move(labels);
    rebuild();
}

void VTSlider::setShowLabels(bool show) {
    if (show == _showLabels) return;
    _showLabels = show;
    rebuild();
}

void VTSlider::setInitialValue(std::optional<double> value) {
    // The owner's rebuild at every state change: the value shown is set again (a drag's thumb
    // included), which needs neither sorting the values nor a new size.
    _initialValue = value;
    // Without values the range is the shown value itself: that needs the full recomputation.
    if (_p.sortedValues.empty()) return rebuild();
    // An absent value falls back to the minimum, and the result is clamped into range without
    // snapping to a listed value; for example, with min 0 and max 10, a value of 12 shows as 10.
    // Only the accessibility notice follows, and no callback runs.
    _p.currentValue = std::clamp(value.value_or(_p.min), _p.min, _p.max);
    _setDxPercentageForCurrentValue();
    update();
    notifyAccessibleValue(this);
}

void VTSlider::setTrackLength(std::optional<int> length) {
    _trackLength = length;
    rebuild();
}

void VTSlider::rebuild() {
    // _dx and _dxInitialized survive rebuilds on purpose: a later drag continues from them.
    _computeProperties();
    _setDxPercentageForCurrentValue();
    // Along the axis the size is fixed only when a track length is given; across the axis it is
    // always fixed.
    const QSizePolicy::Policy along = _trackLength ? QSizePolicy::Fixed : QSizePolicy::Expanding;
    if (_p.isVertical) {
        setSizePolicy(QSizePolicy::Fixed, along);
    } else {
        setSizePolicy(along, QSizePolicy::Fixed);
    }
    // The overhang follows the labels; the slot stays where the owner put it.
    _placement.place(overhang());
    // Makes the layout read the new sizeHint, whose margins depend on the labels and on the value
    // text.
    updateGeometry();
    update();
}

bool VTSlider::event(QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    const bool result = QWidget::event(event);
    // Runs after the base handler, so the placement sees the widget's new position and size.
    if (moved) _placement.geometryChanged(overhang());
    return result;
}

// Each side is rounded up to whole pixels, for example 12.3 to 13, so that nothing drawn outside
// the track is cut off.
QMargins VTSlider::overhang() const {
    const SliderMargins o = sliderOverhang(margins(), _p.isVertical);
    const auto px = [](double v) { return static_cast<int>(std::ceil(v)); };
    return {px(o.left), px(o.top), px(o.right), px(o.bottom)};
}

// A transform fixed by a subclass wins; when it is null, the owner's property is used.
void VTSlider::_computeProperties() {
    const ScaleTransform fixed = fixedScaleTransform();
    _p = computeSliderProperties(_axis, _values, _initialValue,
                                 fixed ? fixed : _scaleTransformProperty);
}

void VTSlider::_setDxPercentageForCurrentValue() {
    _dxPercentage = dxPercentageForValue(_p, _p.currentValue);
}

// Turns the stored fraction into pixels for the first drag, since _dx may not yet match the
// current value.
void VTSlider::_setDx(double length) {
    _dx = _dxPercentage * length;
    _dxInitialized = true;
}

void VTSlider::_updatePosition(double position, double length) {
    // A zero-length track or a position off the track is ignored, so dragging past an end leaves
    // the thumb and _dx where they were.
    if (length <= 0 || position < 0 || position > length) return;
    _dx = position;
    _dxPercentage = position / length;
    // The value follows from the raw fraction, and the fraction is then recomputed from that
    // value, so the thumb sits at the value's place while _dx keeps the pointer's raw pixel
    // position for the next delta.
    _computeCurrentValue();
    _setDxPercentageForCurrentValue();
    update();
}

void VTSlider::_computeCurrentValue() {
    _p.currentValue = computeCurrentValue(_p, _dxPercentage);
}

// The accessibility notice is sent before the owner's callback.
void VTSlider::notifyChanged() {
    notifyAccessibleValue(this);
    invokeCallback(_onChanged, _p.currentValue);
}

void VTSlider::notifyChangeEnd() {
    invokeCallback(_onChangeEnd, _p.currentValue);
}

// The label room follows the longest label text, for example 5 characters for 26000.
SliderMargins VTSlider::margins() const {
    int labelChars = 0;
    if (_showLabels) {
        for (double n : labelNumbers()) {
            labelChars = std::max<int>(labelChars, sliderNumberText(n).size());
        }
    }
    int valueChars = 0;
    // Only a vertical slider draws the current value, so only then is room reserved for the wider
    // of the min and max texts.
    if (_p.isVertical) {
        valueChars = std::max(sliderNumberText(_p.min).size(), sliderNumberText(_p.max).size());
    }
    return sliderMargins(_p.isVertical, _showLabels, labelChars, valueChars);
}

// The track starts at the margins and takes the length that is left, never less than zero.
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

// Relative to the track's start; this can be negative or beyond the track's length, and
// _updatePosition then ignores it.
double VTSlider::alongTrack(QPointF widgetPosition) const {
    const QRectF track = trackRect();
    return _p.isVertical ? widgetPosition.y() - track.top() : widgetPosition.x() - track.left();
}

// Explicit labels when given; otherwise every sorted value gets a label.
std::vector<double> VTSlider::labelNumbers() const {
    return _labels ? *_labels : _p.sortedValues;
}

QSize VTSlider::sizeHint() const {
    // The slot: the track's length along the axis, and across it room for what is drawn there.
    const SliderMargins m = margins();
    const int length = _trackLength.value_or(240);
    if (_p.isVertical) {
        return {static_cast<int>(std::ceil(m.left + kSliderTrackThickness + m.right)), length};
    }
    return {length, static_cast<int>(std::ceil(m.top + kSliderTrackThickness + m.bottom))};
}

QSize VTSlider::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // Without a fixed track length the slot may shrink to 64 px along the axis; across the axis it
    // keeps the hinted size.
    const int length = _trackLength.value_or(64);
    return _p.isVertical ? QSize(hint.width(), length) : QSize(length, hint.height());
}

void VTSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double length = trackLength();
    const bool vertical = _p.isVertical;
    // From here on, coordinates are relative to the track's top-left corner.
    painter.translate(track.topLeft());
    painter.setPen(Qt::NoPen);

    const QRectF bar = vertical ? QRectF(0, 0, kSliderTrackThickness, length)
                                : QRectF(0, 0, length, kSliderTrackThickness);
    painter.setBrush(palette::color(palette::kField));
    painter.drawRoundedRect(bar, 8, 8);

    const QRectF fill = sliderFillRect(vertical, _dxPercentage, length);
    painter.setBrush(palette::color(palette::kAccent));
    // At 0 % the fill has no area and is skipped; the thumb is still drawn.
    if (fill.width() > 0 && fill.height() > 0) painter.drawRoundedRect(fill, 8, 8);
    const QRectF thumb = sliderThumbRect(vertical, _dxPercentage, length);
    painter.drawEllipse(thumb);
    const QColor white = palette::color(palette::kWhite);
    if (_focusRing.shown(this)) {
        // Keyboard focus: a white ring inside the thumb, so nothing grows beyond its overhang.
        painter.setPen(QPen(white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(thumb.adjusted(1, 1, -1, -1));
        painter.setPen(Qt::NoPen);
    }

    const double lineHeight = textStyleLineHeight(TextStyle::body);
    if (vertical) {
        drawStyledText(painter, sliderValueTextTopLeft(length, lineHeight),
                       sliderNumberText(_p.currentValue), TextStyle::body, white);
    }
    if (_showLabels) {
        std::vector<std::pair<QString, double>> drawn;
        for (double n : labelNumbers()) {
            const QString text = sliderNumberText(n);
            // The label sits at the transformed fraction of its number, and labels whose place
            // falls off the track are skipped.
            const double fraction = _p.scaleTransform(valueFraction(_p, n));
            if (!sliderLabelOnTrack(fraction, length)) continue;
            // A number listed twice is drawn once.
            const std::pair<QString, double> label(text, fraction);
            // Pairs of text and place are compared, so equal numbers that format alike, or land at
            // the same place, draw once.
            if (std::find(drawn.begin(), drawn.end(), label) != drawn.end()) continue;
            drawn.push_back(label);
            drawStyledText(painter,
                           sliderLabelTopLeft(vertical, fraction, length, text.size(), lineHeight),
                           text, TextStyle::body, white);
        }
    }
}

// The distance to the next value up; at the top, where stepping does not go higher, it falls back
// to 1.
double VTSlider::step() const {
    const double next = steppedValue(_p, _p.currentValue, 1);
    return next > _p.currentValue ? next - _p.currentValue : 1;
}

void VTSlider::chooseValue(double value) {
    // A key burst still running is finished first, so its onChangeEnd reports before this choice's
    // reports.
    _keyBurst.finish();
    // The value snaps to the nearest listed value.
    _p.currentValue = nearestSliderValue(_p, value);
    _setDxPercentageForCurrentValue();
    update();
    notifyChanged();
    notifyChangeEnd();
}

void VTSlider::chooseStep(int steps) {
    chooseValue(steppedValue(_p, _p.currentValue, steps));
}

void VTSlider::keyPressEvent(QKeyEvent* event) {
    double next = 0;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            next = steppedValue(_p, _p.currentValue, 1);
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            next = steppedValue(_p, _p.currentValue, -1);
            break;
        case Qt::Key_PageUp:
            next = steppedValue(_p, _p.currentValue, 10);
            break;
        case Qt::Key_PageDown:
            next = steppedValue(_p, _p.currentValue, -10);
            break;
        case Qt::Key_Home:
            // Home and End go straight to the range's ends rather than stepping.
            next = _p.min;
            break;
        case Qt::Key_End:
            next = _p.max;
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
    _focusRing.keyUsed();
    stepTo(next);
}

void VTSlider::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Left:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            // Passes whether the release comes from auto-repeat, so the burst can tell a held key
            // from the key actually being let go.
            _keyBurst.keyReleased(event->isAutoRepeat());
            return;
        default:
            return QWidget::keyReleaseEvent(event);
    }
}

void VTSlider::stepTo(double value) {
    // Like a drag update: the thumb moves and onChanged reports; the burst's end reports the rest.
    _keyBurst.step();
    // Set without clamping or snapping; the callers pass results of steppedValue or the range's
    // ends.
    _p.currentValue = value;
    _setDxPercentageForCurrentValue();
    update();
    notifyChanged();
}

void VTSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    update();
}

void VTSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    // Losing the focus ends the burst, so its onChangeEnd is not left pending.
    _keyBurst.finish();
    update();
}

void VTSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _focusRing.pointerUsed();
    // A press ends any key burst before the pointer takes over.
    _keyBurst.finish();
    handleGesture(_gesture.pointerDown(event->position()));
    _pressTimer.start();
    event->accept();
}

void VTSlider::mouseMoveEvent(QMouseEvent* event) {
    handleGesture(_gesture.pointerMove(event->position()));
}

void VTSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Stopped so that the deadline cannot fire after the release.
    _pressTimer.stop();
    handleGesture(_gesture.pointerUp(event->position()));
}

void VTSlider::handleGesture(const GestureTracker::Event& gesture) {
    using Kind = GestureTracker::Event::Kind;
    switch (gesture.kind) {
        case Kind::press:
            // A tap jumps the thumb to the pointer and reports both the change and its end.
            _updatePosition(alongTrack(gesture.position), trackLength());
            notifyChanged();
            notifyChangeEnd();
            break;
        case Kind::dragUpdate: {
            _pressTimer.stop();
            const double length = trackLength();
            // Only the first drag seeds _dx from the current fraction; later drags continue from
            // the stored pixel position, which survives rebuilds.
            if (!_dxInitialized) _setDx(length);
            // Each delta adds to the last accepted position; a delta that would leave the track is
            // dropped whole.
            _updatePosition(_dx + gesture.delta, length);
            notifyChanged();
            break;
        }
        case Kind::dragEnd:
            // The drag's end reports the change again along with its end, so the owner ends on the
            // final value.
            notifyChanged();
            notifyChangeEnd();
            break;
        case Kind::none:
            break;
    }
}

}  // namespace veltrim::ui
