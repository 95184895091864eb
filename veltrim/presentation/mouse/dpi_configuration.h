#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "domain/peripherals/mouse/dpi_value.h"
#include "presentation/mouse/pr_configuration.h"

class QHBoxLayout;
class QLabel;

namespace veltrim::ui {
class VTLogSlider;
class VTColorPickerOverlay;
}  // namespace veltrim::ui

namespace veltrim::mouse {

// The values of a DPI stage's slider: min, min + 100, ... up to the last not above max (empty
// when max is below min). RangeError for a range the device library cannot take.
std::vector<std::int64_t> dpiSliderValues(std::int64_t min, std::int64_t max);
// Its labels: min, 500, 1000, 2000, 5000, 10000 only when max is above 15000, then max.
std::vector<std::int64_t> dpiSliderLabels(std::int64_t min, std::int64_t max);

// The DPI panel: "DPI" above one column per stage, side by side and aligned to the right, each a
// 208 px vertical logarithmic slider over the DPI options (the last one labelled) above the
// stage's colour dot. Each edit goes to the working list `stages`, taken afresh from the mouse's
// current stages, so that each configuration passed on carries the earlier edits too and never
// brings back stages replaced meanwhile.
class DPIConfiguration : public QWidget {
public:
    static constexpr int kSliderLength = 208;

    explicit DPIConfiguration(QWidget* parent = nullptr);

    // Rebuild: copies the configuration's stages into `stages` and hands the controls their
    // values; the columns are made afresh only when the number of stages changes.
    void setMouse(std::shared_ptr<orrisk::Mouse> mouse);
    void setOnUpdate(OnMouseUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    const std::vector<orrisk::DPIValue>& stages() const { return _stages; }
    ui::VTLogSlider* slider(int stage) const { return _columns.at(stage).slider; }
    ui::VTColorPickerOverlay* colorDot(int stage) const { return _columns.at(stage).dot; }

private:
    struct Column {
        ui::VTLogSlider* slider = nullptr;
        ui::VTColorPickerOverlay* dot = nullptr;
    };

    void rebuildColumns(int count);
    // Takes the mouse's current stages into `stages`; false when it has no stage `stage`.
    bool followMouse(int stage);
    void passOn();

    std::shared_ptr<orrisk::Mouse> _mouse;
    OnMouseUpdate _onUpdate;
    std::vector<orrisk::DPIValue> _stages;
    std::vector<Column> _columns;
    QHBoxLayout* _row;
};

}  // namespace veltrim::mouse
