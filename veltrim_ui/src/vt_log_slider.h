#pragma once

#include "vt_slider.h"

namespace veltrim::ui {

/// A VTSlider whose transform is fixed to ln(49 x + 1) / ln 50, spreading the low end of a wide
/// range (DPI 100 to 26000) over more of the track.
class VTLogSlider : public VTSlider {
public:
    explicit VTLogSlider(SliderAxis axis = SliderAxis::vertical, QWidget* parent = nullptr);

    static double _logScaleTransform(double x);

protected:
    ScaleTransform fixedScaleTransform() const override;

private:
    using VTSlider::setScaleTransform;
};

}  // namespace veltrim::ui
