/*
 * Reads and writes keyboard lighting through the keyboardRGB export. The library's answer holds
 * only the lighting object, so each read wraps it under "rgb" before parsing. A bad options answer
 * raises, while a bad configuration answer falls back to the keyboard's random configuration. A
 * write sends all lighting fields in one request and throws DeviceWriteError if it is refused.
 */
#include "infrastructure/local_keyboards_repository.h"

#include <exception>

#include "infrastructure/library_answer.h"

namespace orrisk {

std::shared_ptr<const KeyboardConfigurationOptions>
LocalKeyboardsRepository::readConfigurationOptions(const Keyboard& keyboard) {
    const Response response = client->keyboardRGB(keyboard.id(), "config");
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    // Wrapped under "rgb", the same shape a profile stores, so the options parser reads both
    // alike.
    document["rgb"] = decodeAnswer(response, "KeyboardRGB config");
    return KeyboardConfigurationOptions::fromJson(document);
}

std::shared_ptr<const KeyboardConfiguration> LocalKeyboardsRepository::readConfiguration(
    const Keyboard& keyboard) {
    const Response response = client->keyboardRGB(keyboard.id(), "get");
    try {
        nlohmann::ordered_json document = nlohmann::ordered_json::object();
        document["rgb"] = decodeAnswer(response, "KeyboardRGB get");
        return KeyboardConfiguration::fromJson(document);
    } catch (const std::exception&) {
        // Any unusable answer (also an unreadable message) falls back silently.
        return keyboard.randomConfiguration();
    }
}

bool LocalKeyboardsRepository::writeConfiguration(
    const Keyboard& keyboard, const std::shared_ptr<const KeyboardConfiguration>& configuration) {
    const KeyboardRGB& rgb = *configuration->rgb();
    WriteOutcome outcome;
    // Mode, colors, speed and brightness travel together in one "set" request, so a refusal covers
    // all of them.
    outcome.check(client->keyboardRGB(keyboard.id(), "set", rgb.mode(), rgb.stringifiedColors(),
                                      rgb.speed(), rgb.brightness()),
                  "KeyboardRGB set");
    outcome.throwIfFailed(keyboard.name());
    return true;
}

}  // namespace orrisk
