#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "presentation/device_page.h"
#include "presentation/mouse/pr_configuration.h"

class QLabel;
class QVBoxLayout;

namespace veltrim::ui {
class VTContinuousColorPicker;
}

namespace veltrim::mouse {

// The mouse's lighting panel, one column as wide as the page gives it: "MODE" and the mode
// dropdown; "COLORS" and one gradient picker per colour of the configuration; "BRIGHTNESS" and
// "SPEED" sliders when the current mode offers them. Each change passes on the configuration
// with only its lighting replaced.
class RGBConfiguration : public QWidget {
public:
    explicit RGBConfiguration(QWidget* parent = nullptr);

    void setMouse(std::shared_ptr<orrisk::Mouse> mouse);
    void setOnUpdate(OnMouseUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    ui::VTDropdown* modeDropdown() const { return _mode.dropdown(); }
    const std::vector<ui::VTContinuousColorPicker*>& colorPickers() const { return _pickers; }
    ui::VTSlider* brightnessSlider() const { return _brightness.slider(); }
    ui::VTSlider* speedSlider() const { return _speed.slider(); }

private:
    void passOn(const orrisk::PeripheralRGB::Changes& changes);
    void rebuildPickers(int count);

    std::shared_ptr<orrisk::Mouse> _mouse;
    OnMouseUpdate _onUpdate;
    QVBoxLayout* _layout;
    device_page::ModeDropdown _mode;
    QVBoxLayout* _colorsSection;
    std::vector<ui::VTContinuousColorPicker*> _pickers;
    // The mode the pickers were last given colours for.
    std::string _pickersMode;
    device_page::SliderSection _brightness;
    device_page::SliderSection _speed;
};

}  // namespace veltrim::mouse
