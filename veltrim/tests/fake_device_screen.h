#pragma once

#include <memory>

#include "presentation/device_screen.h"

namespace veltrim::testing {

// A device page that only records the peripheral it was last handed: for the device area's own
// rules (kept pages, cross-fades) without the cost of real pages.
class FakeDeviceScreen : public DeviceScreen {
public:
    FakeDeviceScreen(orrisk::PeripheralType kind, QWidget* parent)
        : DeviceScreen(parent), _kind(kind) {}
    orrisk::PeripheralType kind() const override { return _kind; }
    void setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) override {
        shown = std::move(peripheral);
    }
    std::shared_ptr<orrisk::Peripheral> shown;

private:
    orrisk::PeripheralType _kind;
};

}  // namespace veltrim::testing
