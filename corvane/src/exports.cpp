// The seven C exports: each hands its arguments and a handler to the library. Nothing here
// allocates; the texts are made inside Library::call, whose guard no exception passes.
#include "corvane.h"
#include "library.h"

using corvane::Answer;
using corvane::DeviceKind;
using corvane::Export;
using corvane::Library;

namespace {

// A null text is taken as the empty text.
std::string text(const char* value) {
    // Every library method receives a std::string, so a null pointer from the caller reads as "".
    return value ? std::string(value) : std::string();
}

}  // namespace

// The build fails if the layout of the returned Response changes size or alignment.
static_assert(sizeof(Response) == 16 && alignof(Response) == 8);

extern "C" {

// Library::call receives the export, the argument it uses as the command, the raw arguments, and a
// lambda that converts the texts and does the work. For List, that command argument is the kind.
CORVANE_API Response List(const char* kind, const char* second) {
    // The second selector is accepted and ignored.
    return Library::call(Export::List, kind, {kind, second},
                         [&](Library& library) { return library.list(text(kind)); });
}

// The numeric id is passed through unchanged; only the two texts are converted.
CORVANE_API Response Profile(const char* command, int32_t id, const char* json) {
    return Library::call(Export::Profile, command, {command, id, json}, [&](Library& library) {
        return library.profile(text(command), id, text(json));
    });
}

// No device id is passed: the library routes headset requests itself.
CORVANE_API Response Headset(const char* command, const char* key, int32_t value) {
    return Library::call(Export::Headset, command, {command, key, value}, [&](Library& library) {
        return library.headset(text(command), text(key), value);
    });
}

// The keyboard lighting path differs from MouseRGB only in the Export value and the DeviceKind
// passed to the shared lighting method.
CORVANE_API Response KeyboardRGB(const char* id, const char* command, const char* mode,
                                 const char* colors, int32_t speed, int32_t brightness) {
    return Library::call(Export::KeyboardRGB, command,
                         {id, command, mode, colors, speed, brightness}, [&](Library& library) {
                             return library.lighting(DeviceKind::Keyboard, text(id), text(command),
                                                     text(mode), text(colors), speed, brightness);
                         });
}

// Shares library.lighting with KeyboardRGB, with the DeviceKind set to mouse.
CORVANE_API Response MouseRGB(const char* id, const char* command, const char* mode,
                              const char* colors, int32_t speed, int32_t brightness) {
    return Library::call(Export::MouseRGB, command, {id, command, mode, colors, speed, brightness},
                         [&](Library& library) {
                             return library.lighting(DeviceKind::Mouse, text(id), text(command),
                                                     text(mode), text(colors), speed, brightness);
                         });
}

// The DPI value stays text here; it is checked and normalised inside the library.
CORVANE_API Response MouseDPI(const char* id, const char* command, const char* value) {
    return Library::call(Export::MouseDPI, command, {id, command, value}, [&](Library& library) {
        return library.mouseDpi(text(id), text(command), text(value));
    });
}

// The rate also arrives as text and is converted inside the library.
CORVANE_API Response MousePollingRate(const char* id, const char* command, const char* value) {
    return Library::call(Export::MousePollingRate, command, {id, command, value},
                         [&](Library& library) {
                             return library.mousePollingRate(text(id), text(command), text(value));
                         });
}

}  // extern "C"
