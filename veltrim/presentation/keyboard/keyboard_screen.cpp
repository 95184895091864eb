/*
 * Builds the keyboard page, with a single lighting panel centred near the bottom and the keyboard
 * picture above it. The panel's edits start the page's update task and detach it. setPeripheral
 * swaps the picture, rebuilds the panel and chains the tab order through the mode dropdown, the
 * colour pickers, brightness and speed before laying out. layoutPanels moves the picture into the
 * space above the panel when the panel grows tall.
 */
#include "presentation/keyboard/keyboard_screen.h"

#include <QEvent>
#include <algorithm>

#include "presentation/device_page.h"
#include "presentation/keyboard/rgb_configuration.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_slider.h"

namespace veltrim {

using device_page::kOverhang;

KeyboardScreen::KeyboardScreen(std::shared_ptr<orrisk::Keyboard> keyboard, QWidget* parent)
    : DevicePage(parent),
      _rgb(new keyboard::RGBConfiguration(this)) {
    setObjectName(QStringLiteral("keyboardScreen"));
    _rgb->setOnUpdate([this](std::shared_ptr<const orrisk::KeyboardConfiguration> c) {
        update(std::move(c)).detach();
    });
    setPeripheral(std::move(keyboard));
}

QString KeyboardScreen::pictureFor(const std::string& name) {
    return name.find("GEN 2") != std::string::npos
               ? QStringLiteral("assets/images/keyboard2.png")
               : QStringLiteral("assets/images/keyboard.png");
}

void KeyboardScreen::setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) {
    auto keyboard = std::dynamic_pointer_cast<orrisk::Keyboard>(peripheral);
    // A peripheral of another kind is ignored, and the current keyboard is kept.
    if (!keyboard) return;
    _keyboard = std::move(keyboard);
    picture()->setImage(pictureFor(_keyboard->name()));
    _rgb->setKeyboard(_keyboard);
    std::vector<QWidget*> order{_rgb->modeDropdown()};
    // The pickers go between the dropdown and the sliders, in the order the panel returns them.
    for (auto* picker : _rgb->colorPickers()) order.push_back(picker);
    order.insert(order.end(), {_rgb->brightnessSlider(), _rgb->speedSlider()});
    device_page::chainTabOrder(order);
    layoutPanels();
}

orrisk::Task<void> KeyboardScreen::update(
    std::shared_ptr<const orrisk::KeyboardConfiguration> configuration) {
    return device_page::updateDevice(_keyboard, std::move(configuration));
}

void KeyboardScreen::layoutPanels() {
    const int w = width();
    const int h = height();
    const int panelWidth = keyboard::RGBConfiguration::kBoxWidth + 2 * kOverhang;
    const int panelHeight = device_page::panelHeight(_rgb, panelWidth);
    // boxTop is the top of the panel's content without its overhang; that content ends
    // kPanelBottomMargin above the page's bottom.
    const int boxTop = h - kPanelBottomMargin - (panelHeight - 2 * kOverhang);
    _rgb->setGeometry((w - panelWidth) / 2, boxTop - kOverhang, panelWidth, panelHeight);

    // The picture is centred above a 96 px margin; should it reach into the panel (a panel
    // grown by many colours), it is centred in the room above the panel instead.
    const QSizeF natural = picture()->naturalSize();
    const double room = h - kPictureLift;
    const double clear = boxTop - 8.0;
    // For example, with room 600 and a picture 300 tall, the picture's bottom is at 450, so it
    // fits when boxTop is 458 or more.
    const bool fits = room / 2 + natural.height() / 2 <= clear;
    const double area = fits ? room : std::max(0.0, clear);
    picture()->setGeometry(rect());
    picture()->lower();
    // The fit width leaves 64 px on each side of the page.
    picture()->setPlacement(QPointF(w / 2.0, area / 2), QSizeF(w - 2 * 64.0, area));
}

}  // namespace veltrim
