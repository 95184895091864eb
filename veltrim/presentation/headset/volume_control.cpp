/*
 * Turns a headset setting's range into slider values and labels, and drives a labelled volume
 * slider. The text shows the prefix followed by the current integer and follows every movement of
 * the slider, while only the end of a change reaches the owner's callback. set reloads the range
 * and the stored value, and hides the slider when the setting is absent.
 */
#include "presentation/headset/volume_control.h"

#include <QBoxLayout>
#include <QLabel>
#include <cmath>

#include "presentation/device_page.h"
#include "vt_slider.h"

namespace veltrim::headset {

std::vector<std::int64_t> headsetSliderValues(std::int64_t min, std::int64_t max) {
    // A step of 1 gives every integer from min to max.
    return device_page::steppedRange(min, max, 1, "volume");
}

std::vector<std::int64_t> headsetSliderLabels(std::int64_t min, std::int64_t max,
                                              std::int64_t step) {
    // A non-positive step gives no labels instead of reaching steppedRange, which needs a positive
    // step.
    if (step <= 0) return {};
    return device_page::steppedRange(min, max, step, "volume");
}

VolumeControl::VolumeControl(const QString& prefix, const QString& name, std::int64_t labelStep,
                             QWidget* panel, QBoxLayout* layout)
    : _prefix(prefix),
      _labelStep(labelStep),
      _text(new device_page::OverhangLabel(prefix, panel)),
      _slider(new ui::VTSlider(ui::SliderAxis::horizontal, panel)) {
    _slider->setShowLabels(true);
    _slider->setAccessibleName(name);
    _slider->setOnChanged([this](double v) {
        _current = device_page::toInteger(v);
        showCurrent();
    });
    layout->addWidget(_text, 0, Qt::AlignLeft);
    layout->addSpacing(device_page::kTitleGap);
    layout->addWidget(_slider);
}

void VolumeControl::set(const std::shared_ptr<const orrisk::Setting>& setting,
                        std::int64_t value) {
    _current = value;
    showCurrent();
    // Only the slider hides when there is no setting; the text stays visible.
    _slider->setVisible(setting != nullptr);
    if (!setting) return;
    _slider->setValues(
        device_page::toSliderValues(headsetSliderValues(setting->min(), setting->max())));
    _slider->setLabels(device_page::toSliderValues(
        headsetSliderLabels(setting->min(), setting->max(), _labelStep)));
    _slider->setInitialValue(double(value));
}

void VolumeControl::setOnChangeEnd(std::function<void(std::int64_t)> onChangeEnd) {
    _slider->setOnChangeEnd([onChangeEnd = std::move(onChangeEnd)](double v) {
        onChangeEnd(device_page::toInteger(v));
    });
}

QLabel* VolumeControl::text() const {
    return _text;
}

void VolumeControl::showCurrent() {
    const QString text = _prefix + QString::number(_current);
    // Unchanged text is skipped, so a drag that stays on the same integer causes no refit.
    if (text == _text->text()) return;
    _text->setText(text);
    _text->refit();
}

}  // namespace veltrim::headset
