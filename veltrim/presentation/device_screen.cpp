#include "presentation/device_screen.h"

namespace veltrim {

DeviceScreen* createDeviceScreen(const std::shared_ptr<orrisk::Peripheral>&, QWidget*) {
    // The device pages are not built yet: the device area stays empty for every kind.
    return nullptr;
}

}  // namespace veltrim
