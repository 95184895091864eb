#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/profile/profile.h"

namespace veltrim {

// How paths compare where the program runs: Windows folds the case and takes '/' for '\'.
enum class PathStyle { posix, windows };

// The style of the system this program was built for.
PathStyle nativePathStyle();

// One program that a profile follows: a full path to an executable, an executable's file name
// ("game.exe", any folder), or a folder (every program under it, such as a game's launcher and
// the game it starts).
struct ApplicationRule {
    enum class Kind { path, name, folder };

    Kind kind = Kind::path;
    std::string program;  // UTF-8

    bool operator==(const ApplicationRule&) const = default;

    // {"path": "/usr/bin/xterm"}, {"name": "game.exe"}, {"folder": "C:\\Games\\Foo"}.
    nlohmann::json toJson() const;
    // Null when the value is not one of these forms (a malformed rule is skipped, not fatal).
    static std::optional<ApplicationRule> fromJson(const nlohmann::json& json);

    static const char* kindName(Kind kind);
    static std::optional<Kind> kindFromName(const std::string& name);
};

// The rules of each profile, by profile id.
using ApplicationRules = std::map<std::int64_t, std::vector<ApplicationRule>>;

// A list of rules from its JSON form; malformed entries are left out.
std::vector<ApplicationRule> rulesFromJson(const nlohmann::json& json);
nlohmann::json rulesToJson(const std::vector<ApplicationRule>& rules);

// The program that a front window belongs to, as far as the system tells.
struct ProgramIdentity {
    std::string path;  // full path of its executable, UTF-8; empty where it could not be read
    std::string name;  // the executable's file name; from the path, or the process list

    bool operator==(const ProgramIdentity&) const = default;
};

// The executable's file name of a path ("game.exe" of "C:\\Games\\game.exe").
std::string fileNameOf(const std::string& path, PathStyle style);

// Whether the rule names the program. A path compares whole, a name with the executable's file
// name (on Windows also without ".exe"), a folder with every path below it. Windows folds the
// case of ASCII letters and takes both separators; trailing separators of a folder are ignored.
bool ruleMatches(const ApplicationRule& rule, const ProgramIdentity& program, PathStyle style);

// Two rules that name the same programs (the duplicate of one added again).
bool sameRule(const ApplicationRule& a, const ApplicationRule& b, PathStyle style);

// `current` with the edit from `from` to `to` made on it: the rules the edit took out go, those it
// put in follow the rest (once). Rules that another program added or removed meanwhile stay as
// it left them, so the editor's save and its undo never take back veltrimctl's rule add.
std::vector<ApplicationRule> withRulesEdit(const std::vector<ApplicationRule>& current,
                                           const std::vector<ApplicationRule>& from,
                                           const std::vector<ApplicationRule>& to,
                                           PathStyle style = nativePathStyle());

// The profile that the program in front calls for: among the unlocked profiles of `profiles`
// (sorted by priority) that have a rule naming it, the one with the lowest priority number, the
// earlier one of the list on a tie. Null when none has.
std::shared_ptr<orrisk::Profile> profileForProgram(
    const std::vector<std::shared_ptr<orrisk::Profile>>& profiles, const ApplicationRules& rules,
    const ProgramIdentity& program, PathStyle style);

// The rule that a word of the user's stands for: a word with a separator is a folder when it
// names one (or ends with a separator), else a path; a word without one is a name. `kind`
// chooses instead. Empty words are refused with std::invalid_argument.
ApplicationRule ruleFromWord(const std::string& word, std::optional<ApplicationRule::Kind> kind,
                             PathStyle style);

}  // namespace veltrim
