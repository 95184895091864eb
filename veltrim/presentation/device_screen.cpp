/*
 * Chooses the page for a peripheral by trying each concrete peripheral type in turn and building
 * that type's screen with the downcast pointer, parented to the given widget.
 */
#include "presentation/device_screen.h"

#include "presentation/headset/headset_screen.h"
#include "presentation/keyboard/keyboard_screen.h"
#include "presentation/mouse/mouse_screen.h"

namespace veltrim {

DeviceScreen* createDeviceScreen(const std::shared_ptr<orrisk::Peripheral>& peripheral,
                                 QWidget* parent) {
    if (auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(peripheral)) {
        return new MouseScreen(std::move(mouse), parent);
    }
    if (auto keyboard = std::dynamic_pointer_cast<orrisk::Keyboard>(peripheral)) {
        return new KeyboardScreen(std::move(keyboard), parent);
    }
    if (auto headset = std::dynamic_pointer_cast<orrisk::Headset>(peripheral)) {
        return new HeadsetScreen(std::move(headset), parent);
    }
    // Any other kind yields null, so there is no page to show.
    return nullptr;
}

}  // namespace veltrim
