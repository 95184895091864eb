#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "gesture_tracker.h"
#include "slider_math.h"

namespace veltrim::ui {

/// Selects one number out of a list, horizontally or vertically, and reports it through
/// onChanged (every press, drag update and drag end) and onChangeEnd (press and drag end).
/// The owner sets the properties and passes the current value back as the initial value.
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
    void setOnChanged(Callback callback) { _onChanged = std::move(callback); }
    void setOnChangeEnd(Callback callback) { _onChangeEnd = std::move(callback); }

    SliderAxis axis() const { return _axis; }
    double currentValue() const { return _p.currentValue; }
    /// Thumb position as a fraction of the track (from the left, or from the top if vertical).
    double dxPercentage() const { return _dxPercentage; }
    /// The track in widget coordinates; the rest of the widget is room for what overhangs it.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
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
    Callback _onChanged;
    Callback _onChangeEnd;

    SliderProperties _p;
    double _dxPercentage = 0;
    double _dx = 0;
    bool _dxInitialized = false;
    GestureTracker _gesture;
    QTimer _pressTimer;
};

}  // namespace veltrim::ui
