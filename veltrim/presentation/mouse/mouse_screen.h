#pragma once

#include <QString>
#include <memory>
#include <string>

#include "domain/peripherals/mouse/mouse.h"
#include "presentation/device_page.h"
#include "utils/async/task.h"

namespace veltrim {

namespace mouse {
class RGBConfiguration;
class PRConfiguration;
class DPIConfiguration;
}  // namespace mouse

// The mouse page: the picture in the middle, the lighting panel on the left, the polling-rate
// panel above the DPI panel on the right. Keeps no state of its own: every rebuild takes the
// mouse's stored configuration and options.
class MouseScreen : public device_page::DevicePage {
    Q_OBJECT

public:
    explicit MouseScreen(std::shared_ptr<orrisk::Mouse> mouse, QWidget* parent = nullptr);

    orrisk::PeripheralType kind() const override { return orrisk::PeripheralType::mouse; }
    void setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) override;

    // The manager's update of the mouse, waited for, then the change recorded in the profile.
    using QWidget::update;
    orrisk::Task<void> update(std::shared_ptr<const orrisk::MouseConfiguration> configuration);

    // "assets/images/mouse2.png" for a name containing "GEN 2" (exactly), else "mouse.png".
    static QString pictureFor(const std::string& name);

    const std::shared_ptr<orrisk::Mouse>& mouse() const { return _mouse; }
    mouse::RGBConfiguration* rgbConfiguration() const { return _rgb; }
    mouse::PRConfiguration* prConfiguration() const { return _pr; }
    mouse::DPIConfiguration* dpiConfiguration() const { return _dpi; }

protected:
    void layoutPanels() override;

private:
    std::shared_ptr<orrisk::Mouse> _mouse;
    mouse::RGBConfiguration* _rgb;
    mouse::PRConfiguration* _pr;
    mouse::DPIConfiguration* _dpi;
};

}  // namespace veltrim
