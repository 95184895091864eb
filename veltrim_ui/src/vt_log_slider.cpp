#include "vt_log_slider.h"

namespace veltrim::ui {

VTLogSlider::VTLogSlider(SliderAxis axis, QWidget* parent) : VTSlider(axis, parent) {
    // The base constructor cannot see the override yet.
    rebuild();
}

double VTLogSlider::_logScaleTransform(double x) {
    return logScaleTransform(x);
}

ScaleTransform VTLogSlider::fixedScaleTransform() const {
    return &VTLogSlider::_logScaleTransform;
}

}  // namespace veltrim::ui
