#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/peripherals/keyboard/keyboard.h"
#include "presentation/device_page.h"

class QVBoxLayout;

namespace veltrim::ui {
class VTDiscreteColorPicker;
}

namespace veltrim::keyboard {

using OnKeyboardUpdate =
    std::function<void(std::shared_ptr<const orrisk::KeyboardConfiguration>)>;

// The colour list passed on when spot `index` of a mode with `spots` colour spots gets `color`:
// a new list, the stored colours kept. A stored list shorter than the spots (rectification
// normally rules it out) is filled with what the spot's palette picker shows, the palette's
// first colour (red without a palette), rather than failing.
std::vector<std::int64_t> keyboardColorsWith(const orrisk::ColorList& stored, std::int64_t spots,
                                             std::size_t index, std::int64_t color,
                                             const std::vector<std::int64_t>& palette);

// The keyboard's lighting panel: a box 600 px wide and at least 240 px high with "MODE" and the
// mode dropdown on the left and, 32 px further, a 312 px column: "COLOR" and one palette picker
// per colour spot of the mode, then "BRIGHTNESS" and "SPEED" sliders when the mode offers them.
// Each change passes on a new keyboard configuration holding only the new lighting.
class RGBConfiguration : public QWidget {
public:
    static constexpr int kBoxWidth = 600;
    static constexpr int kBoxHeight = 240;
    static constexpr int kColumnGap = 32;

    explicit RGBConfiguration(QWidget* parent = nullptr);

    void setKeyboard(std::shared_ptr<orrisk::Keyboard> keyboard);
    void setOnUpdate(OnKeyboardUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    ui::VTDropdown* modeDropdown() const { return _mode.dropdown(); }
    const std::vector<ui::VTDiscreteColorPicker*>& colorPickers() const { return _pickers; }
    ui::VTSlider* brightnessSlider() const { return _brightness.slider(); }
    ui::VTSlider* speedSlider() const { return _speed.slider(); }

private:
    void passOn(const orrisk::PeripheralRGB::Changes& changes);
    void rebuildPickers(int count);
    void chooseColor(std::size_t index, QRgb color);

    std::shared_ptr<orrisk::Keyboard> _keyboard;
    OnKeyboardUpdate _onUpdate;
    // The box's left and right columns.
    std::pair<QVBoxLayout*, QVBoxLayout*> _columns;
    device_page::ModeDropdown _mode;
    QVBoxLayout* _colorsSection;
    std::vector<ui::VTDiscreteColorPicker*> _pickers;
    // The mode the pickers were last given colours for.
    std::string _pickersMode;
    device_page::SliderSection _brightness;
    device_page::SliderSection _speed;
};

}  // namespace veltrim::keyboard
