#include "settings_store.h"

namespace corvane {

namespace {

// {"devices": {"mouse:258a:4401": {"rgb": ..., "pr": ..., "dpi": ...}, ...}}
bool isValidDocument(const Json& document) {
    return document.is_object() && document.contains("devices") && document["devices"].is_object();
}

bool sameKind(const Json& a, const Json& b) {
    return a.type() == b.type() || (a.is_number_integer() && b.is_number_integer());
}

Json merged(const Device& device, const Json& devices) {
    Json state = device.initial;
    auto stored = devices.find(device.storeKey());
    if (stored == devices.end() || !stored->is_object()) return state;
    for (auto& [key, value] : state.items()) {
        auto it = stored->find(key);
        // A member of another type than the initial one cannot come from a "set"; ignore it.
        if (it != stored->end() && sameKind(*it, value)) value = *it;
    }
    return state;
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& home)
    : _file(home / "settings.json", home / ".lock", Json{{"devices", Json::object()}},
            isValidDocument) {}

Json SettingsStore::state(const Device& device) {
    return merged(device, _file.current()["devices"]);
}

void SettingsStore::update(const Device& device, const std::function<void(Json&)>& change) {
    _file.modify([&](Json& document) {
        Json& devices = document["devices"];
        Json state = merged(device, devices);
        Json before = state;
        change(state);
        if (state == before) return false;
        devices[device.storeKey()] = std::move(state);
        return true;
    });
}

}  // namespace corvane
