// The stored profiles: the JSON text the application saved for each id, in first-saved order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "json_file.h"

namespace corvane {

class ProfileStore {
public:
    explicit ProfileStore(const std::filesystem::path& home);

    // The stored texts as one JSON array text, or none when nothing is stored.
    std::optional<std::string> listText();
    // Adds or replaces the profile `id`; false when `text` is not a JSON object. Saving the text
    // already stored writes nothing.
    bool save(std::int32_t id, const std::string& text);
    // False when no profile has that id.
    bool remove(std::int32_t id);

private:
    // Position of each id in the stored list, for the document of `_indexGeneration`.
    const Json* storedEntry(std::int32_t id);

    JsonFile _file;
    std::unordered_map<std::int64_t, std::size_t> _index;
    std::uint64_t _indexGeneration = ~std::uint64_t{0};
};

}  // namespace corvane
