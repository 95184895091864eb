#include "domain/peripherals/configuration.h"

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "utils/errors.h"

namespace orrisk {

std::shared_ptr<const Configuration> Configuration::fromJson(const nlohmann::ordered_json& json,
                                                             PeripheralType type) {
    switch (type) {
        case PeripheralType::mouse:
            return MouseConfiguration::fromJson(json);
        case PeripheralType::keyboard:
            return KeyboardConfiguration::fromJson(json);
        case PeripheralType::headset:
            return HeadsetConfiguration::fromJson(json);
        default:
            throw Exception("Not supported");
    }
}

}  // namespace orrisk
