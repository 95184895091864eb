// C interface of the corvane device-access library: seven exports, each answering with a Response
// whose message text stays valid until the next call of the same export.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#if defined(CORVANE_BUILDING)
#define CORVANE_API __declspec(dllexport)
#else
#define CORVANE_API __declspec(dllimport)
#endif
#else
#define CORVANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 16 bytes, alignment 8: a flag byte, 7 bytes of padding, the address of a UTF-8 text.
typedef struct Response {
    uint8_t dSuccess;
    const char* dMessage;
} Response;

CORVANE_API Response List(const char* kind, const char* second);
CORVANE_API Response Profile(const char* command, int32_t id, const char* json);
CORVANE_API Response Headset(const char* command, const char* key, int32_t value);
CORVANE_API Response KeyboardRGB(const char* id, const char* command, const char* mode,
                                 const char* colors, int32_t speed, int32_t brightness);
CORVANE_API Response MouseRGB(const char* id, const char* command, const char* mode,
                              const char* colors, int32_t speed, int32_t brightness);
CORVANE_API Response MouseDPI(const char* id, const char* command, const char* value);
CORVANE_API Response MousePollingRate(const char* id, const char* command, const char* value);

#ifdef __cplusplus
}
#endif
