#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application_rules.h"
#include "domain/profile/profile.h"
#include "lookup.h"

namespace veltrimctl {

// The profile file: {"format": "veltrim-profiles", "version": 1, "profiles": [...]}, each entry
// in the model's own profile form. A reader refuses versions newer than its own.
inline constexpr std::string_view kProfileFileFormat = "veltrim-profiles";
inline constexpr std::int64_t kProfileFileVersion = 1;

// The file's text: indented JSON ending with a line break, so that it reads well in a diff.
// Each profile that follows programs carries them as "applications" (rules in the program
// settings' form), after the model's own members.
std::string profileFileText(const ProfileList& profiles,
                            const veltrim::ApplicationRules& rules = {});

// The programs each entry of a file follows: none for an entry without "applications" (a file
// of an older veltrimctl), the list otherwise (malformed rules left out).
using FileApplications = std::vector<std::optional<std::vector<veltrim::ApplicationRule>>>;

// A profile file's text from a stream of any kind (a file, standard input, a pipe, a device that
// never ends): at most kMaxProfileFileBytes + 1 bytes are read, so a longer one is refused
// without holding more. CommandError naming `shownName` when it is longer or cannot be read.
std::string readProfileFileText(std::istream& stream, const std::string& shownName);

// CommandError naming `shownName` when a file of `bytes` is longer than a profile file may be.
void checkProfileFileSize(std::uint64_t bytes, const std::string& shownName);

// Every entry of the file, read with the model's reader. CommandError naming the first entry
// that does not read or holds what the device library cannot take (an id or priority out of
// range, a name longer than kMaxProfileNameLength), or what is wrong with the file as a whole.
// `applications`, when given, gets each entry's programs, in the entries' order.
ProfileList readProfileFile(const std::string& text, FileApplications* applications = nullptr);

// What importing one entry of the file does.
struct ImportStep {
    enum class Action { add, replace, skip };

    Action action = Action::add;
    std::shared_ptr<orrisk::Profile> entry;    // as the file holds it
    std::shared_ptr<orrisk::Profile> profile;  // as it is to be stored; null when skipped
    std::vector<std::string> notes;            // why the id or the name changed, or the skip
};

// Imports entries into the stored profiles: an entry keeps its id unless it is missing, already
// used by an earlier entry, or taken by a stored profile (then the next free id, or with
// `replace` the stored profile is replaced); names are kept unique (in any case) by a " (2)",
// " (3)", ... suffix, the name shortened to leave room for it; locked entries are skipped and a
// locked stored profile is never replaced. RangeError when no id is left for an entry.
std::vector<ImportStep> planImport(const ProfileList& stored, const ProfileList& entries,
                                   bool replace);

}  // namespace veltrimctl
