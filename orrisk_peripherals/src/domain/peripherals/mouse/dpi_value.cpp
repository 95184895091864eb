/*
 * Formats one DPI stage as its hex colour, a colon, then its decimal DPI.
 */
#include "domain/peripherals/mouse/dpi_value.h"

#include "utils/color.h"

namespace orrisk {

std::string DPIValue::toString() const {
    return intColorToHex(_color) + ":" + std::to_string(_value);
}

}  // namespace orrisk
