/*
 * Lists connected peripherals by always requesting every kind and filtering by `kind` locally.
 * Each key of the answer object names a kind, and its value must be an array of objects, each with
 * "vid_pid" and "name" strings.
 */
#include "infrastructure/local_universal_repository.h"

#include "infrastructure/library_answer.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace orrisk {

std::vector<std::shared_ptr<Peripheral>> LocalUniversalRepository::getPeripherals(
    PeripheralType kind) {
    // The application always lists every kind; the second selector is always "false".
    const Response response = client->list("all", "false");
    // Set before decoding, so it stays current even when decoding throws.
    _lastListingFlaggedFailed = !response.success();
    const auto document = decodeAnswer(response, "List");
    json::expectObject(document, "the peripheral listing");

    std::vector<std::shared_ptr<Peripheral>> peripherals;
    for (const auto& [key, devices] : document.items()) {
        // Keys for other kinds are skipped before their shape is checked, so a malformed other
        // kind does not fail a filtered listing.
        if (kind != PeripheralType::all && key != peripheralTypeName(kind)) continue;
        if (!devices.is_array()) throw TypeError("The listing's \"" + key + "\" is not a list");
        for (const auto& device : devices) {
            json::expectObject(device, "a listed \"" + key + "\" device");
            peripherals.push_back(Peripheral::fromStrings(json::requiredString(device, "vid_pid"),
                                                          json::requiredString(device, "name"),
                                                          key));
        }
    }
    return peripherals;
}

}  // namespace orrisk
