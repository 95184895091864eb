#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "focus_ring.h"
#include "gesture_tracker.h"
#include "key_burst.h"
#include "slider_math.h"
#include "slot_placement.h"

namespace veltrim::ui {

/// Selects one number out of a list, horizontally or vertically, and reports it through
/// onChanged (every press, drag update and drag end) and onChangeEnd (press and drag end).
/// The owner sets the properties and passes the current value back as the initial value.
///
/// The geometry an owner gives the slider (by a layout, setGeometry or resize) is its slot: the
/// track spans the slot's whole length, and the thumb, the labels and the value text overhang
/// the slot's ends (the widget enlarges itself beyond the slot by that much). Across the axis
/// the slot holds the thumb and the labels, as sizeHint() asks. Do not fix the slider's size
/// (setFixedSize would clamp the overhang away); give the track a length with setTrackLength.
///
/// Keyboard: arrows step one value (Up and Right towards larger values), Page Up and Page Down
/// ten, Home and End go to the ends. Each step is an onChanged; a burst of steps ends in one
/// onChangeEnd once the key is released (KeyBurst).
class VTSlider : public QWidget {
public:
    using Callback = std::function<void(double)>;

    explicit VTSlider(SliderAxis axis = SliderAxis::horizontal, QWidget* parent = nullptr);

    // Owner-set properties; each recomputes what the slider shows and repaints, firing nothing.
    void setAxis(SliderAxis axis);
    void setValues(std::vector<double> values);
    void setScaleTransform(ScaleTransform transform);
    /// Numbers printed along the track when showLabels is set; absent means all of the values.
    void setLabels(std::optional<std::vector<double>> labels);
    void setShowLabels(bool show);
    /// The value shown after this rebuild; absent means the smallest value. Not snapped.
    void setInitialValue(std::optional<double> value);
    /// Preferred length of the track (the slot along the axis); absent: the layout decides.
    void setTrackLength(std::optional<int> length);
    void setOnChanged(Callback callback) { _onChanged = std::move(callback); }
    void setOnChangeEnd(Callback callback) { _onChangeEnd = std::move(callback); }

    SliderAxis axis() const { return _axis; }
    double currentValue() const { return _p.currentValue; }
    /// A burst of key steps is going on (its end has not been reported yet).
    bool isStepping() const { return _keyBurst.isActive(); }
    double minimum() const { return _p.min; }
    double maximum() const { return _p.max; }
    /// The gap between the value shown and the next larger one (1 at the top).
    double step() const;
    /// What a press at `value` does: the nearest value is shown, onChanged then onChangeEnd
    /// report it (assistive technology sets the value this way).
    void chooseValue(double value);
    /// The value `steps` entries away from the one shown, chosen as chooseValue does.
    void chooseStep(int steps);
    /// Thumb position as a fraction of the track (from the left, or from the top if vertical).
    double dxPercentage() const { return _dxPercentage; }
    /// The track in widget coordinates; the rest of the widget is room for what overhangs it.
    QRectF trackRect() const;
    /// The slot the owner gave, in parent coordinates.
    QRect slotGeometry() const { return _placement.slot(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// The transform in use when the owner gives none; the log slider fixes its own.
    virtual ScaleTransform fixedScaleTransform() const { return {}; }
    void rebuild();

private:
    void _computeProperties();
    void _setDxPercentageForCurrentValue();
    void _setDx(double length);
    void _updatePosition(double position, double length);
    void _computeCurrentValue();
    void handleGesture(const GestureTracker::Event& gesture);
    void notifyChanged();
    void notifyChangeEnd();
    QMargins overhang() const;
    void stepTo(double value);
    double trackLength() const;
    double alongTrack(QPointF widgetPosition) const;
    std::vector<double> labelNumbers() const;
    SliderMargins margins() const;

    SliderAxis _axis;
    std::vector<double> _values{0, 1};
    ScaleTransform _scaleTransformProperty;
    std::optional<std::vector<double>> _labels;
    bool _showLabels = false;
    std::optional<double> _initialValue;
    std::optional<int> _trackLength;
    Callback _onChanged;
    Callback _onChangeEnd;

    SliderProperties _p;
    double _dxPercentage = 0;
    double _dx = 0;
    bool _dxInitialized = false;
    GestureTracker _gesture;
    QTimer _pressTimer;
    KeyBurst _keyBurst;
    FocusRing _focusRing;
    SlotPlacement _placement{this};
};

}  // namespace veltrim::ui
