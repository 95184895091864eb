#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "domain/peripherals/mouse/mouse.h"
#include "presentation/device_page.h"

namespace veltrim::mouse {

// Receives a complete new mouse configuration from a panel: the mouse page's update.
using OnMouseUpdate = std::function<void(std::shared_ptr<const orrisk::MouseConfiguration>)>;

// The polling-rate panel: "POLLING RATE" above a labelled slider over the offered rates. A press
// or the end of a drag passes the configuration on with the rate replaced, also when the rate
// did not change.
class PRConfiguration : public QWidget {
public:
    explicit PRConfiguration(QWidget* parent = nullptr);

    // Rebuild from the mouse's stored configuration and options.
    void setMouse(std::shared_ptr<orrisk::Mouse> mouse);
    void setOnUpdate(OnMouseUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    ui::VTSlider* slider() const { return _section.slider(); }

private:
    std::shared_ptr<orrisk::Mouse> _mouse;
    OnMouseUpdate _onUpdate;
    device_page::SliderSection _section;
};

}  // namespace veltrim::mouse
