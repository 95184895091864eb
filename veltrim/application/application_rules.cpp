/*
 * Matches the program in front against each profile's rules, and converts rules to and from JSON
 * and from words the user types. Every comparison goes through comparable(), which on Windows
 * turns '/' into '\' and folds ASCII case, and everywhere drops trailing separators. Because of
 * that, ruleMatches, sameRule, withRulesEdit and profileForProgram all agree on which programs
 * count as the same. profileForProgram skips locked profiles and profiles without rules, then
 * keeps the lowest priority whose rules name the program. ruleFromWord guesses a rule's kind from
 * the word and makes path and folder words absolute.
 */
#include "application/application_rules.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace veltrim {

namespace {

// With the posix style only '/' separates, so a backslash stays an ordinary character of a file
// name.
bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

// The form in which two paths of the style compare: one separator, ASCII case folded on
// Windows, no trailing separator (a root keeps its own).
std::string comparable(std::string text, PathStyle style) {
    // Example on Windows: "C:/Games/Foo/" becomes "c:\games\foo". The trailing-separator loop
    // stops at one character, so "/" stays "/".
    if (style == PathStyle::windows) {
        for (char& c : text) {
            if (c == '/') c = '\\';
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    while (text.size() > 1 && isSeparator(text.back(), style)) text.pop_back();
    return text;
}

// The test is case-sensitive, so callers pass names already folded by comparable(). The size must
// be above 4, so ".exe" alone does not count as a name with the suffix.
bool endsWithExe(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

}  // namespace

// Chosen at compile time, so the result never changes while the program runs.
PathStyle nativePathStyle() {
#ifdef _WIN32
    return PathStyle::windows;
#else
    return PathStyle::posix;
#endif
}

const char* ApplicationRule::kindName(Kind kind) {
    switch (kind) {
        case Kind::path:
            return "path";
        case Kind::name:
            return "name";
        case Kind::folder:
            return "folder";
    }
    // Reached only for a value outside the three enumerators; such a value is written as a path
    // rule.
    return "path";
}

std::optional<ApplicationRule::Kind> ApplicationRule::kindFromName(const std::string& name) {
    for (const Kind kind : {Kind::path, Kind::name, Kind::folder}) {
        if (name == kindName(kind)) return kind;
    }
    return std::nullopt;
}

nlohmann::json ApplicationRule::toJson() const {
    return nlohmann::json{{kindName(kind), program}};
}

// Accepts exactly one key with a non-empty string value. For example, {"name":"game.exe"} gives a
// name rule, while {"name":""}, {"disk":"x"} and objects with two keys give nullopt.
std::optional<ApplicationRule> ApplicationRule::fromJson(const nlohmann::json& json) {
    if (!json.is_object() || json.size() != 1) return std::nullopt;
    const auto entry = json.begin();
    const auto kind = kindFromName(entry.key());
    const auto& value = entry.value();
    if (!kind || !value.is_string() || value.get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return ApplicationRule{*kind, value.get<std::string>()};
}

// Anything that is not an array gives an empty list. Valid entries keep their order.
std::vector<ApplicationRule> rulesFromJson(const nlohmann::json& json) {
    std::vector<ApplicationRule> rules;
    if (!json.is_array()) return rules;
    for (const auto& entry : json) {
        if (auto rule = ApplicationRule::fromJson(entry)) rules.push_back(std::move(*rule));
    }
    return rules;
}

nlohmann::json rulesToJson(const std::vector<ApplicationRule>& rules) {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& rule : rules) json.push_back(rule.toJson());
    return json;
}

// Scans back to the last separator. On Windows "C:\Games\game.exe" gives "game.exe"; with the
// posix style the same string comes back whole. A path ending in a separator gives "".
std::string fileNameOf(const std::string& path, PathStyle style) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1], style)) --start;
    return path.substr(start);
}

bool ruleMatches(const ApplicationRule& rule, const ProgramIdentity& program, PathStyle style) {
    switch (rule.kind) {
        case ApplicationRule::Kind::path:
            // A program whose path could not be read never matches a path rule.
            return !program.path.empty() &&
                   comparable(rule.program, style) == comparable(program.path, style);
        // Falls back to the path's file name when the system gave no name, and fails when neither
        // is known.
        case ApplicationRule::Kind::name: {
            const std::string name = comparable(
                program.name.empty() ? fileNameOf(program.path, style) : program.name, style);
            const std::string wanted = comparable(rule.program, style);
            if (name.empty()) return false;
            if (name == wanted) return true;
            // "game" for game.exe, as the program is called on Windows.
            return style == PathStyle::windows && endsWithExe(name) && !endsWithExe(wanted) &&
                   name.compare(0, name.size() - 4, wanted) == 0 &&
                   name.size() - 4 == wanted.size();
        }
        case ApplicationRule::Kind::folder: {
            if (program.path.empty()) return false;
            const std::string folder = comparable(rule.program, style);
            const std::string path = comparable(program.path, style);
            // A path equal to the folder itself does not match: it must be strictly longer. After
            // comparable(), folder.back() is a separator only for a one-character root such as
            // "/".
            if (folder.empty() || path.size() <= folder.size()) return false;
            if (path.compare(0, folder.size(), folder) != 0) return false;
            // Below it, not a sibling that shares the start ("C:\Games2" is not in "C:\Games").
            return isSeparator(folder.back(), style) || isSeparator(path[folder.size()], style);
        }
    }
    return false;
}

bool sameRule(const ApplicationRule& a, const ApplicationRule& b, PathStyle style) {
    return a.kind == b.kind && comparable(a.program, style) == comparable(b.program, style);
}

// Example: current {A,B,C}, from {A,B}, to {B,D} gives {B,C,D}. A goes because the edit removed
// it. C stays because it was added elsewhere. D is appended once. A rule in both from and to that
// is missing from current is not brought back.
std::vector<ApplicationRule> withRulesEdit(const std::vector<ApplicationRule>& current,
                                           const std::vector<ApplicationRule>& from,
                                           const std::vector<ApplicationRule>& to,
                                           PathStyle style) {
    // Membership uses sameRule, so on Windows "Game.exe" and "game.exe" count as one rule.
    const auto holds = [style](const std::vector<ApplicationRule>& rules,
                               const ApplicationRule& rule) {
        return std::any_of(rules.begin(), rules.end(), [&](const ApplicationRule& other) {
            return sameRule(rule, other, style);
        });
    };
    std::vector<ApplicationRule> result;
    for (const auto& rule : current) {
        if (holds(from, rule) && !holds(to, rule)) continue;
        result.push_back(rule);
    }
    for (const auto& rule : to) {
        if (!holds(from, rule) && !holds(result, rule)) result.push_back(rule);
    }
    return result;
}

std::shared_ptr<orrisk::Profile> profileForProgram(
    const std::vector<std::shared_ptr<orrisk::Profile>>& profiles, const ApplicationRules& rules,
    const ProgramIdentity& program, PathStyle style) {
    std::shared_ptr<orrisk::Profile> chosen;
    for (const auto& profile : profiles) {
        if (profile->isLocked()) continue;
        // Profiles are matched to their rules by id. A profile with no entry in `rules` can never
        // be chosen.
        const auto found = rules.find(profile->id());
        if (found == rules.end()) continue;
        const bool named =
            std::any_of(found->second.begin(), found->second.end(),
                        [&](const auto& rule) { return ruleMatches(rule, program, style); });
        // Strictly lower: of equal priorities the earlier in the list stays.
        if (named && (chosen == nullptr || profile->priority() < chosen->priority())) {
            chosen = profile;
        }
    }
    return chosen;
}

ApplicationRule ruleFromWord(const std::string& word, std::optional<ApplicationRule::Kind> kind,
                             PathStyle style) {
    if (word.empty()) throw std::invalid_argument("a program is needed");
    const bool hasSeparator =
        std::any_of(word.begin(), word.end(), [&](char c) { return isSeparator(c, style); });
    // The path is built from a u8string, so the word's bytes are read as UTF-8 on every platform.
    const auto path = std::filesystem::path(std::u8string(word.begin(), word.end()));
    if (!kind) {
        std::error_code code;
        if (!hasSeparator) {
            kind = ApplicationRule::Kind::name;
        } else if (isSeparator(word.back(), style) || std::filesystem::is_directory(path, code)) {
            kind = ApplicationRule::Kind::folder;
        } else {
            kind = ApplicationRule::Kind::path;
        }
    }
    // An explicit name kind with a separator in the word is refused, not cut down to its file
    // name.
    if (*kind == ApplicationRule::Kind::name) {
        if (hasSeparator) {
            throw std::invalid_argument("a name rule takes a file name without a folder, not " +
                                        word);
        }
        return {*kind, word};
    }
    // A path or folder is kept whole: a relative one is taken from the current folder.
    std::error_code code;
    // When absolute() fails, the word is kept relative. lexically_normal drops "." and ".."
    // segments without reading the disk.
    const auto absolute = std::filesystem::absolute(path, code);
    const auto text = (code ? path : absolute).lexically_normal().u8string();
    std::string program(text.begin(), text.end());
    // lexically_normal keeps a trailing separator ("/games/foo/"), which the loop below removes
    // for folders.
    if (*kind == ApplicationRule::Kind::folder) {
        while (program.size() > 1 && isSeparator(program.back(), style)) program.pop_back();
    }
    return {*kind, program};
}

}  // namespace veltrim
