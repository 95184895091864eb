#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "domain/peripherals/headset/headset.h"

class QBoxLayout;
class QLabel;
class QWidget;

namespace veltrim::device_page {
class OverhangLabel;
}

namespace veltrim::ui {
class VTSlider;
}

namespace veltrim::headset {

// A volume slider's values for a setting from min to max: every integer (empty when max is
// below min). RangeError for a range the device library cannot take.
std::vector<std::int64_t> headsetSliderValues(std::int64_t min, std::int64_t max);
// Its labels: min, min + step, ... up to the last not above max.
std::vector<std::int64_t> headsetSliderLabels(std::int64_t min, std::int64_t max,
                                              std::int64_t step);

// "VOLUME: 40" above a labelled horizontal slider over a setting's range. The number shown is the
// panel's own and follows a drag (onChanged); the owner learns the value at the drag's end.
// A setting the headset does not report leaves the number without a slider.
class VolumeControl {
public:
    // `name` is what screen readers call the slider ("Microphone volume").
    VolumeControl(const QString& prefix, const QString& name, std::int64_t labelStep,
                  QWidget* panel, QBoxLayout* layout);

    // Rebuild: the setting giving the range (null: not offered) and the stored value, which
    // becomes the number shown.
    void set(const std::shared_ptr<const orrisk::Setting>& setting, std::int64_t value);
    void setOnChangeEnd(std::function<void(std::int64_t)> onChangeEnd);

    std::int64_t current() const { return _current; }
    QLabel* text() const;
    ui::VTSlider* slider() const { return _slider; }

private:
    void showCurrent();

    QString _prefix;
    std::int64_t _labelStep;
    device_page::OverhangLabel* _text;
    ui::VTSlider* _slider;
    std::int64_t _current = 0;
};

}  // namespace veltrim::headset
