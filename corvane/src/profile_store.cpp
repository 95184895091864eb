#include "profile_store.h"

#include "json_text.h"

namespace corvane {

namespace {

// {"profiles": [{"id": 1, "json": "<text as saved>"}, ...]}: the texts are kept verbatim so a
// "get" gives back exactly what was saved. Every text must be one a "save" accepts: a "get" that
// served anything else would fail the application's start-up.
bool isValidDocument(const Json& document) {
    if (!document.is_object() || !document.contains("profiles") ||
        !document["profiles"].is_array()) {
        return false;
    }
    for (const auto& entry : document["profiles"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            !entry.contains("json") || !entry["json"].is_string() ||
            !isJsonObjectText(entry["json"].get_ref<const std::string&>())) {
            return false;
        }
    }
    return true;
}

Json* findEntry(Json& profiles, std::int32_t id) {
    for (auto& entry : profiles) {
        if (entry["id"].get<std::int64_t>() == id) return &entry;
    }
    return nullptr;
}

}  // namespace

ProfileStore::ProfileStore(const std::filesystem::path& home)
    : _file(home / "profiles.json", home / ".lock", Json{{"profiles", Json::array()}},
            isValidDocument) {}

std::optional<std::string> ProfileStore::listText() {
    const Json& profiles = _file.current()["profiles"];
    if (profiles.empty()) return std::nullopt;
    std::string text = "[";
    for (const auto& entry : profiles) {
        if (text.size() > 1) text += ",";
        text += entry["json"].get_ref<const std::string&>();
    }
    text += "]";
    return text;
}

const Json* ProfileStore::storedEntry(std::int32_t id) {
    const Json& profiles = _file.current()["profiles"];
    if (_indexGeneration != _file.generation()) {
        _index.clear();
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            _index.emplace(profiles[i]["id"].get<std::int64_t>(), i);
        }
        _indexGeneration = _file.generation();
    }
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &profiles[it->second];
}

bool ProfileStore::save(std::int32_t id, const std::string& text) {
    // The application writes every profile back at start; an unchanged one must cost no write
    // and, with many profiles, little else. A stored text was valid when it was saved.
    if (const Json* stored = storedEntry(id)) {
        if (stored->at("json").get_ref<const std::string&>() == text) return true;
    }
    if (!isJsonObjectText(text)) return false;
    _file.modify([&](Json& document) {
        Json& profiles = document["profiles"];
        if (Json* entry = findEntry(profiles, id)) {
            if ((*entry)["json"].get_ref<const std::string&>() == text) return false;
            (*entry)["json"] = text;
        } else {
            profiles.push_back(Json{{"id", id}, {"json", text}});
        }
        return true;
    });
    return true;
}

bool ProfileStore::remove(std::int32_t id) {
    bool found = false;
    _file.modify([&](Json& document) {
        Json& profiles = document["profiles"];
        for (auto it = profiles.begin(); it != profiles.end(); ++it) {
            if ((*it)["id"].get<std::int64_t>() == id) {
                profiles.erase(it);
                found = true;
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace corvane
