#pragma once

#include <QString>
#include <memory>
#include <string>

#include "domain/peripherals/keyboard/keyboard.h"
#include "presentation/device_page.h"
#include "utils/async/task.h"

namespace veltrim {

namespace keyboard {
class RGBConfiguration;
}

// The keyboard page: the picture, lifted 96 px to clear the panel, above the lighting panel at
// the bottom centre, 64 px above the bottom edge.
class KeyboardScreen : public device_page::DevicePage {
    Q_OBJECT

public:
    static constexpr int kPictureLift = 96;
    static constexpr int kPanelBottomMargin = 64;

    explicit KeyboardScreen(std::shared_ptr<orrisk::Keyboard> keyboard, QWidget* parent = nullptr);

    orrisk::PeripheralType kind() const override { return orrisk::PeripheralType::keyboard; }
    void setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) override;

    using QWidget::update;
    orrisk::Task<void> update(std::shared_ptr<const orrisk::KeyboardConfiguration> configuration);

    // "assets/images/keyboard2.png" for a name containing "GEN 2" (exactly), else "keyboard.png".
    static QString pictureFor(const std::string& name);

    const std::shared_ptr<orrisk::Keyboard>& keyboard() const { return _keyboard; }
    keyboard::RGBConfiguration* rgbConfiguration() const { return _rgb; }

protected:
    void layoutPanels() override;

private:
    std::shared_ptr<orrisk::Keyboard> _keyboard;
    keyboard::RGBConfiguration* _rgb;
};

}  // namespace veltrim
