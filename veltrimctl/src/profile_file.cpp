/*
 * Reads and writes the profile file and plans how its entries join the stored profiles.
 * readProfileFileText bounds how much of a stream is held, and readProfileFile checks the format
 * and version and turns each entry into a profile with its optional program rules. planImport then
 * decides per entry whether it is added, replaces a stored profile or is skipped, picking ids and
 * names that do not clash. profileFileText goes the other way, from stored profiles and their
 * rules to text. Every refusal here is a CommandError naming the file or the entry.
 */
#include "profile_file.h"

#include <algorithm>
#include <exception>
#include <set>

#include "command_error.h"
#include "text.h"
#include "utils/json_reader.h"
#include "utils/limits.h"

namespace veltrimctl {

namespace {

using Json = nlohmann::ordered_json;

// The first `count` characters (code points) of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    // Counts only lead bytes, stopping at the lead byte of character number `count` (from 0). For
    // "héllo" and 2 it stops at byte 3 and keeps "hé"; a text shorter than `count` characters is
    // kept whole.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return text.substr(0, end);
}

std::string entryName(std::size_t index, const Json& entry) {
    // Enough of the name to find the entry; a refused name can be megabytes long.
    constexpr std::size_t kShownCharacters = 40;
    std::string text = "profile " + std::to_string(index + 1) + " of the file";
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
        const std::string& name = entry["name"].get_ref<const std::string&>();
        // Cut at 40 characters with "..." after, so a message stays short whatever the file holds.
        const bool cut = orrisk::limits::utf8Length(name) > kShownCharacters;
        text += " (" + inQuotes(cut ? firstCharacters(name, kShownCharacters) + "..." : name) + ")";
    }
    return text;
}

// The entry's name with a suffix, its end cut so that the whole stays within the name limit.
std::string nameWithSuffix(const std::string& name, const std::string& suffix) {
    // The room is counted in characters of the name while the suffix is taken in bytes; the
    // suffixes planImport builds, such as " (2)", are ASCII, so both counts agree.
    const std::size_t room = orrisk::limits::kMaxProfileNameLength - suffix.size();
    return (orrisk::limits::utf8Length(name) > room ? firstCharacters(name, room) : name) + suffix;
}

}  // namespace

std::string readProfileFileText(std::istream& stream, const std::string& shownName) {
    constexpr std::uint64_t kLimit = orrisk::limits::kMaxProfileFileBytes;
    std::string text;
    std::vector<char> chunk(64 * 1024);
    try {
        // Each read asks for at most what is left up to kLimit + 1 bytes, so a longer stream stops
        // exactly one byte past the limit and checkProfileFileSize refuses it. The end of the
        // stream sets failbit and ends the loop too.
        while (text.size() <= kLimit && stream) {
            const auto wanted = std::min<std::uint64_t>(chunk.size(), kLimit + 1 - text.size());
            stream.read(chunk.data(), static_cast<std::streamsize>(wanted));
            text.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
        }
    } catch (const std::exception& error) {
        throw CommandError("cannot read " + shownName + ": " + error.what());
    }
    // Only bad() counts as a failure here: reaching the end sets failbit as well, and that is how
    // every complete read finishes.
    if (stream.bad()) throw CommandError("cannot read " + shownName);
    checkProfileFileSize(text.size(), shownName);
    return text;
}

void checkProfileFileSize(std::uint64_t bytes, const std::string& shownName) {
    constexpr std::uint64_t kLimit = orrisk::limits::kMaxProfileFileBytes;
    if (bytes > kLimit) {
        // The limit is shown in whole MiB, rounded down by integer division.
        throw CommandError("cannot import " + shownName + ": it is larger than " +
                           std::to_string(kLimit / (1024 * 1024)) +
                           " MiB, more than a profile file holds; nothing imported");
    }
}

std::string profileFileText(const ProfileList& profiles, const veltrim::ApplicationRules& rules) {
    Json file;
    file["format"] = kProfileFileFormat;
    file["version"] = kProfileFileVersion;
    file["profiles"] = Json::array();
    for (const auto& profile : profiles) {
        Json entry = profile->toJson();
        // A profile without rules, or with an empty list, gets no "applications" member, so its
        // entry looks like one from a file without program rules.
        if (const auto found = rules.find(profile->id()); found != rules.end() && !found->second.empty()) {
            // The rules are carried over into the ordered JSON type through their printed text.
            entry["applications"] = Json::parse(veltrim::rulesToJson(found->second).dump());
        }
        file["profiles"].push_back(std::move(entry));
    }
    // Two-space indents with non-ASCII characters kept as they are; a string that is not valid
    // UTF-8 gets replacement characters rather than an exception.
    return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

ProfileList readProfileFile(const std::string& text, FileApplications* applications) {
    Json file;
    try {
        file = Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw CommandError(std::string("it is not JSON: ") + error.what());
    }
    // The whole file is checked before any entry is read, in this order: format, version, then the
    // list. The first check that fails names what is wrong.
    if (!file.is_object() || !file.contains("format") || file["format"] != kProfileFileFormat) {
        throw CommandError("it is not a profile file (no \"format\": \"" +
                           std::string(kProfileFileFormat) + "\")");
    }
    const auto version = file.contains("version") ? file["version"] : Json();
    // Missing, non-integer or below 1 is one error, and a version above kProfileFileVersion is
    // another, so a newer file is told apart from a broken one.
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
        throw CommandError("its \"version\" is not a version number");
    }
    if (version.get<std::int64_t>() > kProfileFileVersion) {
        throw CommandError("it is version " + std::to_string(version.get<std::int64_t>()) +
                           " of the format, newer than this veltrimctl reads (" +
                           std::to_string(kProfileFileVersion) + ")");
    }
    if (!file.contains("profiles") || !file["profiles"].is_array()) {
        throw CommandError("it has no \"profiles\" list");
    }
    ProfileList profiles;
    const Json& entries = file["profiles"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].is_object()) {
            throw CommandError(entryName(i, entries[i]) + " is not a JSON object");
        }
        try {
            profiles.push_back(orrisk::Profile::fromJson(entries[i]));
            // What the device library cannot take is refused here, before anything is stored.
            // An entry without an id gets a free one.
            if (const auto id = orrisk::json::optionalInt(entries[i], "id")) {
                orrisk::limits::checkProfileId(*id);
            }
            orrisk::limits::checkPriority(profiles.back()->priority());
            orrisk::limits::checkProfileName(profiles.back()->name());
        } catch (const std::exception& error) {
            throw CommandError(entryName(i, entries[i]) + ": " + error.what());
        }
        if (profiles.back()->name().empty()) {
            throw CommandError(entryName(i, entries[i]) + " has an empty name");
        }
        // One element per entry in entry order, nullopt for an entry without an "applications"
        // list, so applications[i] pairs with profiles[i]. Any entry that fails throws, so the two
        // lists never differ in length.
        if (applications != nullptr) {
            if (entries[i].contains("applications") && entries[i]["applications"].is_array()) {
                // The ordered entry is reprinted and parsed as plain JSON, the form rulesFromJson
                // is given here.
                applications->emplace_back(veltrim::rulesFromJson(
                    nlohmann::json::parse(entries[i]["applications"].dump())));
            } else {
                applications->emplace_back(std::nullopt);
            }
        }
    }
    return profiles;
}

std::vector<ImportStep> planImport(const ProfileList& stored, const ProfileList& entries,
                                   bool replace) {
    // usedIds grows with every id handed out, so nextId never repeats one within a plan.
    std::set<std::int64_t> usedIds;
    for (const auto& profile : stored) usedIds.insert(profile->id());
    std::set<std::int64_t> importedIds;
    std::vector<std::string> importedNames;  // lower case
    // The largest id seen plus one, and at least 1. With stored ids 1, 2 and 5, the first
    // renumbered entry gets 6 and the next gets 7.
    const auto nextId = [&] {
        return std::max<std::int64_t>(usedIds.empty() ? 0 : *usedIds.rbegin(), 0) + 1;
    };

    std::vector<ImportStep> steps;
    for (const auto& entry : entries) {
        ImportStep step;
        step.entry = entry;
        // A locked entry gets no id or name, and leaves usedIds, importedIds and importedNames
        // untouched.
        if (entry->isLocked()) {
            step.action = ImportStep::Action::skip;
            step.notes.push_back("locked profiles are built in and never imported");
            steps.push_back(std::move(step));
            continue;
        }

        const std::int64_t fileId = entry->id();
        const auto target = std::find_if(stored.begin(), stored.end(), [&](const auto& profile) {
            return profile->id() == fileId;
        });
        std::int64_t id = fileId;
        // Replaces the file's id with the next free one and notes why; checkProfileId throws when
        // that id is past the allowed range, ending the whole plan.
        const auto renumber = [&](const std::string& why) {
            id = nextId();
            orrisk::limits::checkProfileId(id);
            step.notes.push_back(why + "; stored as id " + std::to_string(id));
        };
        // A negative id stands for an entry without one. The checks run in this order, so a
        // duplicate within the file is renumbered even with `replace`, and a locked stored profile
        // is never the target of a replace.
        if (fileId < 0) {
            renumber("it has no id");
        } else if (importedIds.count(fileId) > 0) {
            renumber("id " + std::to_string(fileId) + " is used by an earlier profile of the file");
        } else if (target != stored.end() && (*target)->isLocked()) {
            renumber("id " + std::to_string(fileId) + " is the locked " +
                     inQuotes((*target)->name()) + " profile's");
        } else if (target != stored.end() && replace) {
            step.action = ImportStep::Action::replace;
        } else if (target != stored.end()) {
            renumber("id " + std::to_string(fileId) + " is taken by " +
                     inQuotes((*target)->name()));
        }

        // In a replace, the profile being replaced does not count as holding its own name, so the
        // entry may keep that name; -1 stands for no replaced profile.
        const std::int64_t replacedId = step.action == ImportStep::Action::replace ? id : -1;
        const auto nameTaken = [&](const std::string& name) {
            const std::string lower = lowerCase(name);
            const bool storedTaken =
                std::any_of(stored.begin(), stored.end(), [&](const auto& profile) {
                    return profile->id() != replacedId && lowerCase(profile->name()) == lower;
                });
            return storedTaken || std::find(importedNames.begin(), importedNames.end(), lower) !=
                                      importedNames.end();
        };
        std::string name = entry->name();
        // Each attempt starts again from the file's name: if "Gaming" is taken it becomes "Gaming
        // (2)", and if that is taken too, "Gaming (3)", never "Gaming (2) (3)". Names are compared
        // in lower case, against stored names and names already planned.
        for (int suffix = 2; nameTaken(name); ++suffix) {
            name = nameWithSuffix(entry->name(), " (" + std::to_string(suffix) + ")");
        }
        if (name != entry->name()) {
            step.notes.push_back("the name " + inQuotes(entry->name()) + " is taken; named " +
                                 inQuotes(name));
        }

        // Recorded before the next entry is planned, so later entries see this id and name as
        // taken.
        usedIds.insert(id);
        importedIds.insert(id);
        importedNames.push_back(lowerCase(name));
        // Built afresh with the chosen id and name and never locked, keeping the entry's priority
        // and peripherals.
        step.profile = std::make_shared<orrisk::Profile>(id, name, entry->priority(), false,
                                                         entry->peripherals());
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace veltrimctl
