#pragma once

#include <QWidget>
#include <memory>

#include "domain/core/types.h"
#include "domain/peripherals/peripheral.h"

namespace veltrim {

// A device page in the main screen's device area (mouse, keyboard or headset). The main screen
// keeps the page while the selected peripheral's kind stays the same and hands it the peripheral
// at every rebuild; it replaces the page (with a cross-fade) only when the kind changes.
class DeviceScreen : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual orrisk::PeripheralType kind() const = 0;
    // Rebuild from the peripheral's stored configuration; the peripheral is of this page's kind.
    virtual void setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) = 0;
};

// The page for the peripheral's kind, or null for a kind without one.
DeviceScreen* createDeviceScreen(const std::shared_ptr<orrisk::Peripheral>& peripheral,
                                 QWidget* parent);

}  // namespace veltrim
