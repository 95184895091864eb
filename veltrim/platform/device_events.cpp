/*
 * Formats vendor and product ids as colon-joined lowercase four-digit hex, keeping each id's low
 * 16 bits.
 */
#include "platform/device_events.h"

#include <cstdio>

namespace veltrim::platform {

std::string vidPidText(unsigned vendor, unsigned product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendor & 0xffffu, product & 0xffffu);
    return text;
}

}  // namespace veltrim::platform
