/*
 * Resolves what a user types into one connected device or one stored profile, and words the errors
 * that list the choices. findDevice and findProfile each try a fixed order of rules and stop at
 * the first rule that yields exactly one match. When a rule finds several, it either ends in a
 * CommandError listing them or, for a device kind, passes on to the next rule. Devices are
 * numbered from 1 by their place in the list, the same numbering the messages show, and
 * describeDevice and describeProfile pass names through visible so control characters from devices
 * or files reach the terminal escaped.
 */
#include "lookup.h"

#include <functional>

#include "command_error.h"
#include "domain/peripherals/decimal_text.h"
#include "text.h"

namespace veltrimctl {

namespace {

std::string numbered(const DeviceMatch& match) {
    return std::to_string(match.number) + " " + describeDevice(*match.peripheral);
}

// Keeps each device's place in the list with it: the one at index 0 is number 1, so a match reads
// the same as the listing.
std::vector<DeviceMatch> devicesWhere(
    const PeripheralList& peripherals,
    const std::function<bool(const orrisk::Peripheral&)>& predicate) {
    std::vector<DeviceMatch> found;
    for (std::size_t i = 0; i < peripherals.size(); ++i) {
        if (predicate(*peripherals[i])) found.push_back({peripherals[i], i + 1});
    }
    return found;
}

std::string deviceChoices(const std::vector<DeviceMatch>& matches) {
    std::vector<std::string> texts;
    for (const auto& match : matches) texts.push_back(numbered(match));
    return joined(texts, "; ");
}

}  // namespace

// Names come from devices and files: shown with their control characters escaped.
std::string describeDevice(const orrisk::Peripheral& peripheral) {
    return visible(peripheral.name()) + " (" + orrisk::peripheralTypeName(peripheral.type()) + " " +
           visible(peripheral.id()) + ")";
}

std::string describeProfile(const orrisk::Profile& profile) {
    return inQuotes(visible(profile.name())) + " (id " + std::to_string(profile.id()) + ")";
}

DeviceMatch findDevice(const PeripheralList& peripherals, const std::string& query) {
    if (peripherals.empty()) throw CommandError("no devices are connected");

    // A signed query such as "+2" or "-1" is not taken as a number and goes on to the name rules
    // instead.
    if (const auto number = orrisk::parseDecimal(query);
        number && query.front() != '-' && query.front() != '+') {
        // Compared as int64 so that "0" or "9" with three devices is refused before any index is
        // formed; "3" gives number 3 and element 2.
        if (*number < 1 || *number > static_cast<std::int64_t>(peripherals.size())) {
            throw CommandError("there is no device " + query + "; the devices are numbered 1 to " +
                               std::to_string(peripherals.size()) + " (see \"veltrimctl list\")");
        }
        const auto index = static_cast<std::size_t>(*number);
        return {peripherals[index - 1], index};
    }

    const std::string lowerQuery = lowerCase(query);
    const auto ofKind = [&](const orrisk::Peripheral& p) {
        return orrisk::peripheralTypeName(p.type()) == lowerQuery;
    };
    struct Rule {
        std::function<bool(const orrisk::Peripheral&)> matches;
        bool onlyWhenUnique;  // several matches pass on to the next rule
    };
    // A kind that names one device wins over a part of a name ("mouse" in "Mouse Pad Keys");
    // a kind of several devices is ambiguous only when no name contains the word.
    const std::vector<Rule> rules = {
        {[&](const orrisk::Peripheral& p) { return lowerCase(p.id()) == lowerQuery; }, false},
        {[&](const orrisk::Peripheral& p) { return lowerCase(p.name()) == lowerQuery; }, false},
        {ofKind, true},
        {[&](const orrisk::Peripheral& p) {
             // Every name contains the empty text, so without this check an empty query would
             // match all devices.
             return !lowerQuery.empty() &&
                    lowerCase(p.name()).find(lowerQuery) != std::string::npos;
         },
         false},
        {ofKind, false},
    };
    // Example: with one mouse and a keyboard named "Mouse Pad Keys", "mouse" matches one kind and
    // returns the mouse. With two mice, the kind rule passes on to the name search, and if no name
    // contains the word, the last rule reports both mice.
    for (const auto& rule : rules) {
        const auto matches = devicesWhere(peripherals, rule.matches);
        if (matches.size() == 1) return matches.front();
        if (matches.size() > 1 && !rule.onlyWhenUnique) {
            throw CommandError(inQuotes(query) + " matches " + std::to_string(matches.size()) +
                               " devices: " + deviceChoices(matches) + "; name one by its number");
        }
    }
    throw CommandError("no device matches " + inQuotes(query) + "; connected: " +
                       deviceChoices(devicesWhere(peripherals, [](const auto&) { return true; })));
}

std::shared_ptr<orrisk::Profile> findProfile(const ProfileList& profiles,
                                             const std::string& query) {
    // A number with no profile of that id falls through, so a profile named "2" can still be found
    // by its name.
    if (const auto id = orrisk::parseDecimal(query)) {
        for (const auto& profile : profiles) {
            if (profile->id() == *id) return profile;
        }
    }
    const std::string lowerQuery = lowerCase(query);
    const std::vector<std::function<bool(const orrisk::Profile&)>> rules = {
        [&](const orrisk::Profile& p) { return p.name() == query; },
        [&](const orrisk::Profile& p) { return lowerCase(p.name()) == lowerQuery; },
    };
    // The exact name is tried first: "Gaming" and "gaming" stored side by side are each found by
    // their own spelling, and only a query matching neither exactly is ambiguous.
    for (const auto& rule : rules) {
        ProfileList matches;
        for (const auto& profile : profiles) {
            if (rule(*profile)) matches.push_back(profile);
        }
        if (matches.size() == 1) return matches.front();
        if (matches.size() > 1) {
            std::vector<std::string> texts;
            for (const auto& profile : matches) texts.push_back(describeProfile(*profile));
            throw CommandError(inQuotes(query) + " names " + std::to_string(matches.size()) +
                               " profiles: " + joined(texts) + "; name one by its id");
        }
    }
    std::vector<std::string> texts;
    for (const auto& profile : profiles) texts.push_back(describeProfile(*profile));
    throw CommandError("no profile " + inQuotes(query) + "; the profiles are " + joined(texts));
}

}  // namespace veltrimctl
