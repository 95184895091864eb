// The profile file: what a damaged file is refused for, and what importing it into the stored
// profiles does to ids and names.

#include "profile_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_error.h"

namespace veltrimctl {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;

std::shared_ptr<orrisk::Profile> profile(std::int64_t id, const std::string& name,
                                         bool locked = false, std::int64_t priority = 3) {
    return std::make_shared<orrisk::Profile>(id, name, priority, locked,
                                             orrisk::PeripheralConfigurationMap());
}

TEST(ProfileFileTest, WritesAndReadsTheModelForm) {
    const ProfileList profiles = {orrisk::Profile::fromDefault(), profile(4, "Café ☕")};
    const std::string text = profileFileText(profiles);
    const auto read = readProfileFile(text);
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->toString(), profiles[i]->toString());
    }
    EXPECT_EQ(Json::parse(text)["version"], 1);
    EXPECT_EQ(text.back(), '\n');
}

TEST(ProfileFileTest, RefusesADamagedFileNamingWhatIsWrong) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [)", "it is not JSON"},
        {R"({"version": 1, "profiles": []})", "it is not a profile file"},
        {R"({"format": "veltrim-profiles", "version": 2, "profiles": []})",
         "it is version 2 of the format, newer than this veltrimctl reads (1)"},
        {R"({"format": "veltrim-profiles", "version": "1", "profiles": []})",
         "\"version\" is not a version number"},
        {R"({"format": "veltrim-profiles", "version": 1})", "no \"profiles\" list"},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"name": "A"}, 5]})",
         "profile 2 of the file is not a JSON object"},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"name": "A"},
            {"id": 3, "name": "B", "peripherals": [{"id": "258a:4401", "name": "M",
             "type": "mouse", "configuration": {"rgb": {"mode": "x"}, "pr": "fast",
             "dpi": "ff0000:400"}}]}]})",
         "profile 2 of the file (\"B\"): member \"pr\""},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"name": ""}]})",
         "profile 1 of the file (\"\") has an empty name"},
    };
    for (const auto& [text, message] : cases) {
        try {
            readProfileFile(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CommandError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message)) << text;
        }
    }
}

struct Expected {
    ImportStep::Action action;
    std::int64_t id;
    std::string name;
};

struct PlanCase {
    const char* name;
    ProfileList entries;
    bool replace;
    std::vector<Expected> expected;
};

void PrintTo(const PlanCase& plan, std::ostream* os) {
    *os << plan.name;
}

class PlanImportTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanImportTest, KeepsIdsAndNamesUniqueAndTheLockedDefaultUntouched) {
    const ProfileList stored = {profile(0, "Default", true), profile(2, "Work"),
                                profile(3, "Work (2)"), profile(5, "Gaming")};
    const PlanCase& plan = GetParam();
    const auto steps = planImport(stored, plan.entries, plan.replace);
    ASSERT_EQ(steps.size(), plan.expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Expected& expected = plan.expected[i];
        EXPECT_EQ(steps[i].action, expected.action) << i;
        EXPECT_EQ(steps[i].entry, plan.entries[i]) << i;
        if (expected.action == ImportStep::Action::skip) {
            EXPECT_EQ(steps[i].profile, nullptr) << i;
            continue;
        }
        ASSERT_NE(steps[i].profile, nullptr) << i;
        EXPECT_EQ(steps[i].profile->id(), expected.id) << i;
        EXPECT_EQ(steps[i].profile->name(), expected.name) << i;
        EXPECT_FALSE(steps[i].profile->isLocked()) << i;
        EXPECT_EQ(steps[i].profile->priority(), plan.entries[i]->priority()) << i;
    }
}

using Action = ImportStep::Action;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanImportTest,
    ::testing::Values(
        PlanCase{
            "FreeIdAndName", {profile(7, "Travel", false, 9)}, false, {{Action::add, 7, "Travel"}}},
        // A taken id: the next free one, and the taken name a suffix past "Work (2)".
        PlanCase{"TakenId", {profile(2, "Work")}, false, {{Action::add, 6, "Work (3)"}}},
        PlanCase{"TakenIdReplaced", {profile(2, "Work")}, true, {{Action::replace, 2, "Work"}}},
        // The replaced profile's own name is free; another stored profile's is not.
        PlanCase{"ReplacedUnderAnotherStoredName",
                 {profile(2, "GAMING")},
                 true,
                 {{Action::replace, 2, "GAMING (2)"}}},
        PlanCase{"LockedEntrySkipped",
                 {profile(0, "Default", true), profile(9, "Nine")},
                 true,
                 {{Action::skip, 0, ""}, {Action::add, 9, "Nine"}}},
        PlanCase{
            "LockedStoredIdNeverReplaced", {profile(0, "Mine")}, true, {{Action::add, 6, "Mine"}}},
        PlanCase{"NoId", {profile(-1, "Travel")}, false, {{Action::add, 6, "Travel"}}},
        PlanCase{"SameIdAndNameTwiceInTheFile",
                 {profile(7, "Travel"), profile(7, "travel")},
                 false,
                 {{Action::add, 7, "Travel"}, {Action::add, 8, "travel (2)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrimctl
