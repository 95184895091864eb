#include "settings_store.h"

#include <map>
#include <string>
#include <vector>

namespace corvane {

namespace {

// {"devices": {"mouse:258a:4401": {"rgb": ..., "pr": ..., "dpi": ...}, ...},
//  "plugs": {"mouse:258a:4401": {"present": true, "generation": 0, "sets_ignored": 0}, ...},
//  "resume": 0}
// A device gets a plug record with its first stored setting or ignored set; without one it is as
// it was when first seen. "resume" is the device set's number at the last resume (absent: 0).
bool isValidPlug(const Json& plug) {
    const auto integer = [&](const char* key) {
        return plug.contains(key) && plug[key].is_number_integer();
    };
    return plug.is_object() && plug.contains("present") && plug["present"].is_boolean() &&
           integer("generation") && integer("sets_ignored");
}

bool isValidSettingsDocument(const Json& document) {
    if (!document.is_object() || !document.contains("devices") ||
        !document["devices"].is_object()) {
        return false;
    }
    if (document.contains("plugs")) {
        const Json& plugs = document["plugs"];
        if (!plugs.is_object()) return false;
        for (const auto& plug : plugs) {
            if (!isValidPlug(plug)) return false;
        }
    }
    return !document.contains("resume") || document["resume"].is_number_integer();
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

std::int64_t integer(const Json& value) {
    return value.get<std::int64_t>();
}

Json plugRecord(bool present, std::int64_t generation, std::int64_t setsIgnored) {
    return Json{{"present", present}, {"generation", generation}, {"sets_ignored", setsIgnored}};
}

// Brings the stored plugging and settings in line with `set`; true when anything changed.
bool followSet(Json& document, const DeviceSet& set) {
    const Json before = document;
    std::map<std::string, const Device*> present;
    for (const auto& device : set.devices()) present.emplace(device.storeKey(), &device);
    Json& devices = document["devices"];
    Json plugs = document.value("plugs", Json::object());

    // Missing from the set: unplugged. Whether its settings survive is decided when it comes
    // back, by its on-board memory then; a record without stored settings has nothing to decide.
    for (const auto& [key, entry] : devices.items()) {
        if (!present.count(key) && !plugs.contains(key)) plugs[key] = plugRecord(false, 0, 0);
    }
    std::vector<std::string> forgotten;
    for (auto& [key, plug] : plugs.items()) {
        if (present.count(key)) continue;
        if (devices.contains(key)) {
            plug["present"] = false;
        } else {
            forgotten.push_back(key);
        }
    }
    for (const auto& key : forgotten) plugs.erase(key);

    // Back after missing, or in another generation: plugged in again.
    for (const auto& [key, device] : present) {
        auto plug = plugs.find(key);
        if (plug == plugs.end()) continue;
        if ((*plug)["present"].get<bool>() &&
            integer((*plug)["generation"]) == device->generation) {
            continue;
        }
        if (!device->onboardMemory) devices.erase(key);
        *plug = plugRecord(true, device->generation, 0);
    }

    // A new resume number: the computer slept and woke.
    if (integer(document.value("resume", Json(0))) != set.resume()) {
        for (const auto& [key, device] : present) {
            if (!device->onboardMemory) devices.erase(key);
        }
        document["resume"] = set.resume();
    }
    if (!plugs.empty() || document.contains("plugs")) document["plugs"] = std::move(plugs);
    return document != before;
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& home)
    : _file(home / "settings.json", home / ".lock", Json{{"devices", Json::object()}},
            isValidSettingsDocument) {}

Json SettingsStore::state(const Device& device) {
    return merged(device, _file.current()["devices"]);
}

SettingsStore::SetResult SettingsStore::update(const Device& device,
                                               const std::function<void(Json&)>& change) {
    SetResult result = SetResult::Applied;
    const std::string key = device.storeKey();
    _file.modify([&](Json& document) {
        const Json* plug = nullptr;
        if (document.contains("plugs") && document["plugs"].contains(key)) {
            plug = &document["plugs"][key];
        }
        if (plug && !(*plug)["present"].get<bool>()) {
            result = SetResult::Unplugged;
            return false;
        }
        const std::int64_t ignored = plug ? integer((*plug)["sets_ignored"]) : 0;
        const std::int64_t generation = plug ? integer((*plug)["generation"]) : device.generation;
        // Made whole before it is added: the JSON library leaves a null member that it fails to
        // turn into an object half made, and such a value cannot even be destroyed.
        if (!document.contains("plugs")) document["plugs"] = Json::object();
        if (ignored < device.ignoreSetsAfterPlug) {
            result = SetResult::Ignored;
            document["plugs"][key] = plugRecord(true, generation, ignored + 1);
            return true;
        }
        Json& devices = document["devices"];
        Json state = merged(device, devices);
        Json before = state;
        change(state);
        if (state == before) return false;
        devices[key] = std::move(state);
        // Stored settings need the record: a replug or an unplug must find them.
        if (!plug) document["plugs"][key] = plugRecord(true, generation, ignored);
        return true;
    });
    return result;
}

std::optional<DeviceSet> SettingsStore::follow(
    const std::function<std::optional<DeviceSet>()>& read) {
    std::optional<DeviceSet> set = read();
    if (!set) return set;
    // Most changes of the file (a device added, a name changed) leave the store as it is: no lock
    // and no write for them.
    Json document = _file.current();
    if (!followSet(document, *set)) return set;
    _file.modify([&](Json& fresh) {
        set = read();
        return set && followSet(fresh, *set);
    });
    return set;
}

}  // namespace corvane
