// A shared library in the module's place that lacks the module's entry.
#include "veltrim_host_api.h"

extern "C" VELTRIM_API_EXPORT int veltrim_app_start(int, const char* const*) {
    return 0;
}
