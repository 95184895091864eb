// How devices and profiles are named on the command line.

#include "lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_error.h"

namespace veltrimctl {
namespace {

using ::testing::HasSubstr;

// The list's order fixes the numbers 1 to 6 that the lookups return. It holds two names where one
// contains the other (GEN 1 and GEN 10), two keyboards with the same identifier, and a keyboard
// whose name contains "Headset".
PeripheralList devices() {
    return {
        orrisk::Peripheral::fromStrings("258a:4401", "Vireo Strike GEN 1", "mouse"),
        orrisk::Peripheral::fromStrings("258a:4410", "Vireo Strike GEN 10", "mouse"),
        orrisk::Peripheral::fromStrings("2ea8:2123", "Lattice Keys GEN 2", "keyboard"),
        orrisk::Peripheral::fromStrings("2ea8:2123", "Grandstand Lattice Keys", "keyboard"),
        orrisk::Peripheral::fromStrings("0d8c:0024", "Ember Chorus GEN 2", "headset"),
        orrisk::Peripheral::fromStrings("2ea8:3000", "Headset Hook Keys", "keyboard"),
    };
}

// match.number counts from one, so the peripheral is checked against list[number - 1]. A number is
// taken as a device number first: "2" gives device 2 even though the names of devices 3 and 5
// contain "2". Identifiers match in any case, and a kind beats a name that merely contains the
// word.
TEST(FindDeviceTest, ByNumberIdNameOrKind) {
    const auto list = devices();
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"2", 2},
        {"258A:4401", 1},
        // A whole name wins over a name that contains it.
        {"vireo strike gen 1", 1},
        {"GEN 10", 2},
        {"grandstand", 4},
        // The one headset, not the keyboard with the word in its name.
        {"headset", 5},
        {"hook", 6},
    };
    for (const auto& [query, number] : cases) {
        const DeviceMatch match = findDevice(list, query);
        EXPECT_EQ(match.number, number) << query;
        EXPECT_EQ(match.peripheral, list[number - 1]) << query;
    }
}

// Each refusal throws CommandError. An ambiguous query lists every candidate by number, name, kind
// and identifier. A number outside 1 to 6 reports the valid range, an unmatched name lists the
// connected devices, and an empty list is refused as well.
TEST(FindDeviceTest, RefusesWhatIsAmbiguousOrAbsent) {
    const auto list = devices();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Vireo",
         "\"Vireo\" matches 2 devices: 1 Vireo Strike GEN 1 (mouse 258a:4401); "
         "2 Vireo Strike GEN 10 (mouse 258a:4410); name one by its number"},
        // Two keyboards share an identifier.
        {"2ea8:2123", "matches 2 devices: 3 Lattice Keys GEN 2"},
        {"mouse", "matches 2 devices"},
        {"keyboard", "matches 3 devices"},
        {"0", "there is no device 0; the devices are numbered 1 to 6"},
        {"7", "there is no device 7"},
        {"Orb", "no device matches \"Orb\"; connected: 1 Vireo Strike GEN 1 (mouse 258a:4401)"},
    };
    for (const auto& [query, message] : cases) {
        try {
            findDevice(list, query);
            ADD_FAILURE() << query << " was found";
        } catch (const CommandError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message)) << query;
        }
    }
    EXPECT_THROW(findDevice({}, "1"), CommandError);
}

TEST(FindProfileTest, ByIdThenNameThenNameInAnyCase) {
    // The id doubles as the priority here, and none of the profiles is locked.
    auto profile = [](std::int64_t id, const char* name) {
        return std::make_shared<orrisk::Profile>(id, name, id, false,
                                                 orrisk::PeripheralConfigurationMap());
    };
    const ProfileList profiles = {profile(0, "Default"), profile(1, "Gaming"), profile(2, "gaming"),
                                  profile(3, "7"), profile(4, "Work")};
    // Lookup order traced: "1" is id 1. "gaming" is the exact name of id 2, even though it matches
    // two names in any case. "WORK" is found only by ignoring case. "GAMING" matches two names
    // only when case is ignored, so it is refused.
    EXPECT_EQ(findProfile(profiles, "1"), profiles[1]);
    EXPECT_EQ(findProfile(profiles, "Gaming"), profiles[1]);
    EXPECT_EQ(findProfile(profiles, "gaming"), profiles[2]);
    EXPECT_EQ(findProfile(profiles, "WORK"), profiles[4]);
    // No profile has the id 7: the name "7" is next.
    EXPECT_EQ(findProfile(profiles, "7"), profiles[3]);
    EXPECT_THAT([&] { findProfile(profiles, "GAMING"); },
                ::testing::ThrowsMessage<CommandError>(
                    HasSubstr("names 2 profiles: \"Gaming\" (id 1), \"gaming\" (id 2)")));
    EXPECT_THAT([&] { findProfile(profiles, "Travel"); },
                ::testing::ThrowsMessage<CommandError>(
                    HasSubstr("no profile \"Travel\"; the profiles are \"Default\" (id 0)")));
}

}  // namespace
}  // namespace veltrimctl
