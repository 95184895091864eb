/*
 * Reads and writes a mouse's lighting, polling rate and DPI as three separate library requests,
 * one export per part. A read puts the three answers into one JSON object under "rgb", "pr" and
 * "dpi" and parses it into a configuration. `_configurations` holds, by mouse id, what was last
 * read or written successfully. `writeConfiguration` compares against that record to decide which
 * parts to send, and any failed read or write erases it.
 */
#include "infrastructure/local_mouse_repository.h"

#include <string>

#include "domain/peripherals/decimal_text.h"
#include "infrastructure/library_answer.h"

namespace orrisk {

std::shared_ptr<const MouseConfigurationOptions> LocalMouseRepository::readConfigurationOptions(
    const Mouse& mouse) {
    const std::string& id = mouse.id();
    // All three requests go out before any message is read.
    const Response rgb = client->mouseRGB(id, "config");
    const Response pr = client->mousePR(id, "config");
    const Response dpi = client->mouseDPI(id, "config");
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["rgb"] = decodeAnswer(rgb, "MouseRGB config");
    document["pr"] = decodeAnswer(pr, "MousePollingRate config");
    document["dpi"] = decodeAnswer(dpi, "MouseDPI config");
    return MouseConfigurationOptions::fromJson(document);
}

std::shared_ptr<const MouseConfiguration> LocalMouseRepository::readConfiguration(
    const Mouse& mouse) {
    const std::string& id = mouse.id();
    const Response rgb = client->mouseRGB(id, "get");
    const Response pr = client->mousePR(id, "get");
    const Response dpi = client->mouseDPI(id, "get");

    std::shared_ptr<const MouseConfiguration> configuration;
    // All three flags must be true; one failed part discards the two good answers as well.
    if (rgb.success() && pr.success() && dpi.success()) {
        nlohmann::ordered_json document = nlohmann::ordered_json::object();
        document["rgb"] = decodeAnswer(rgb, "MouseRGB get");
        // The polling rate is read as a plain decimal from the raw message, not decoded as JSON:
        // "500" gives 500, and text that parseDecimal cannot read gives 125.
        document["pr"] = parseDecimal(pr.message()).value_or(125);
        document["dpi"] = decodeAnswer(dpi, "MouseDPI get");
        configuration = MouseConfiguration::fromJson(document);
    } else {
        // A stand-in: nothing to compare a later write against, so that write sends every part.
        _configurations.erase(id);
        // Returning here skips `_remember`, so the erase above stands.
        return mouse.randomConfiguration();
    }
    _remember(mouse, *configuration);
    return configuration;
}

bool LocalMouseRepository::writeConfiguration(
    const Mouse& mouse, const std::shared_ptr<const MouseConfiguration>& configuration) {
    const std::string& id = mouse.id();
    const auto found = _configurations.find(id);
    // Null when this mouse was never read or written, or its last read or write failed.
    const MouseConfiguration* previous =
        found == _configurations.end() ? nullptr : found->second.get();

    WriteOutcome outcome;
    const MouseRGB& rgb = *configuration->rgb();
    // Example: if only the DPI differs from the record, just the "MouseDPI set" request goes out.
    if (previous == nullptr || !(*previous->rgb() == rgb)) {
        // `check` records a refusal without stopping, so the later parts are still sent.
        outcome.check(client->mouseRGB(id, "set", rgb.mode(), rgb.stringifiedColors(), rgb.speed(),
                                       rgb.brightness()),
                      "MouseRGB set");
    }
    if (previous == nullptr || previous->pr() != configuration->pr()) {
        outcome.check(client->mousePR(id, "set", std::to_string(configuration->pr())),
                      "MousePollingRate set");
    }
    if (previous == nullptr || !(*previous->dpi() == *configuration->dpi())) {
        outcome.check(client->mouseDPI(id, "set", configuration->dpi()->toString()),
                      "MouseDPI set");
    }
    if (outcome.failed()) {
        // What the mouse holds now is unknown: the next write sends every part again.
        _configurations.erase(id);
        // `_remember` below is not reached on failure, which keeps the record erased.
        outcome.throwIfFailed(mouse.name());
    }
    _remember(mouse, *configuration);
    return true;
}

void LocalMouseRepository::_remember(const Mouse& mouse, const MouseConfiguration& configuration) {
    // A new object of its own; the immutable lighting and stages are shared.
    _configurations[mouse.id()] = std::make_shared<const MouseConfiguration>(
        configuration.rgb(), configuration.pr(), configuration.dpi());
}

}  // namespace orrisk
