// The profile file: what a damaged file is refused for, and what importing it into the stored
// profiles does to ids and names.

#include "profile_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "command_error.h"
#include "utils/errors.h"
#include "utils/limits.h"

namespace veltrimctl {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;

// Builds an unlocked profile with default priority 3 and no device configurations. Id -1 is used
// below for a profile without an id.
std::shared_ptr<orrisk::Profile> profile(std::int64_t id, const std::string& name,
                                         bool locked = false, std::int64_t priority = 3) {
    return std::make_shared<orrisk::Profile>(id, name, priority, locked,
                                             orrisk::PeripheralConfigurationMap());
}

// Writing and then reading gives profiles whose toString matches the originals one by one, a
// non-ASCII name included. The text carries "version": 1 and ends with a newline.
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

// Every case must throw a CommandError whose message names the fault, with profiles counted from 1
// and named in quotes. The range cases sit one past a 32-bit limit: 2147483648 is one above the
// largest id, -1 is one below the smallest, and -2147483649 is one below the smallest priority. A
// 300-character name is quoted as its first 40 characters and "...".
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
        // What the device library cannot take: ids and priorities beyond its 32-bit ranges.
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"name": "A"},
            {"id": 2147483648, "name": "B"}]})",
         "profile 2 of the file (\"B\"): profile id 2147483648 is outside the allowed range 0 to "
         "2147483647"},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"id": -1, "name": "A"}]})",
         "profile id -1 is outside the allowed range"},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [
            {"name": "A", "priority": -2147483649}]})",
         "priority -2147483649 is outside the allowed range -2147483648 to 2147483647"},
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [
            {"name": "A", "priority": 9223372036854775807}]})",
         "priority 9223372036854775807 is outside the allowed range"},
        // A name too long is named by its start only.
        {R"({"format": "veltrim-profiles", "version": 1, "profiles": [{"name": ")" +
             std::string(300, 'n') + R"("}]})",
         "profile 1 of the file (\"" + std::string(40, 'n') +
             "...\"): a profile name has at most 256 characters; this one has 300"},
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

// The limits themselves are accepted: ids 2147483647 and 0, priorities -2147483648 and 2147483647,
// and a 256-character name. A profile with no "id" reads back with id -1.
TEST(ProfileFileTest, TakesNamesAndNumbersAtTheLimits) {
    const auto read = readProfileFile(
        R"({"format": "veltrim-profiles", "version": 1, "profiles": [
            {"id": 2147483647, "name": ")" +
        std::string(256, 'n') + R"(", "priority": -2147483648},
            {"id": 0, "name": "é", "priority": 2147483647}, {"name": "no id"}]})");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->id(), 2147483647);
    EXPECT_EQ(read[0]->priority(), -2147483648);
    EXPECT_EQ(read[1]->priority(), 2147483647);
    EXPECT_EQ(read[2]->id(), -1);
}

// A stream that never ends, counting what it hands out: a device such as /dev/zero.
class EndlessBuffer : public std::streambuf {
public:
    // Counts the bytes handed to the reader, so the test can bound how far readProfileFileText
    // read.
    std::uint64_t handedOut() const { return _handedOut; }

protected:
    // Each underflow refills the get area with the same 4096 spaces and returns the first one
    // without consuming it, so the reader never reaches an end before the test's bound.
    int_type underflow() override {
        // A bound for this test only, so that a reader that does not stop fails instead of
        // taking all memory.
        if (_handedOut > 4 * orrisk::limits::kMaxProfileFileBytes) return traits_type::eof();
        setg(_chunk.data(), _chunk.data(), _chunk.data() + _chunk.size());
        _handedOut += _chunk.size();
        return traits_type::to_int_type(_chunk.front());
    }

private:
    std::vector<char> _chunk = std::vector<char>(4096, ' ');
    std::uint64_t _handedOut = 0;
};

// A text exactly at kMaxProfileFileBytes is read whole, one byte more is refused with a message
// naming the file, and an endless stream is refused too. The bound traced: the reader may take
// limit + 1 bytes to see the excess, and the stream hands out 4096 bytes at a time, so at most one
// chunk beyond that is counted.
TEST(ProfileFileTest, ReadsAtMostTheLimitAndOneByte) {
    constexpr std::uint64_t kLimit = orrisk::limits::kMaxProfileFileBytes;
    std::istringstream atTheLimit(std::string(kLimit, ' '));
    EXPECT_EQ(readProfileFileText(atTheLimit, "f").size(), kLimit);

    std::istringstream overTheLimit(std::string(kLimit + 1, ' '));
    EXPECT_THAT([&] { readProfileFileText(overTheLimit, "big.json"); },
                ::testing::ThrowsMessage<CommandError>(
                    HasSubstr("cannot import big.json: it is larger than 16 MiB")));

    EndlessBuffer endless;
    std::istream stream(&endless);
    EXPECT_THROW(readProfileFileText(stream, "/dev/zero"), CommandError);
    // What was read stays within the limit and one chunk of the stream.
    EXPECT_LE(endless.handedOut(), kLimit + 1 + 4096);
}

// Concatenates text the given number of times; used for names measured in characters rather than
// bytes.
std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) result += text;
    return result;
}

// The step a case expects; for a skip, the id and name are not checked.
struct Expected {
    ImportStep::Action action;
    std::int64_t id;
    std::string name;
};

// The entries are the profiles read from the file. replace chooses whether an entry with a stored
// id replaces that stored profile.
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

// Stored ids are 0, 2, 3 and 5, and Default is locked. Each step must keep its entry and the
// entry's priority, a planned profile is never locked, and a skip carries no profile. Ids traced:
// an entry with no id or a taken one gets 6, one past the highest stored id, not the free 1 or 4.
// A second such entry gets the next, 8.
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

// Names clash in any case: "travel" after "Travel" becomes "travel (2)", and "GAMING" replacing id
// 2 clashes with the stored "Gaming". Suffix numbers skip those already taken, so "Work" becomes
// "Work (3)". Even with replace on, the locked Default at id 0 is not replaced, so "Mine" gets id
// 6. For length, 256 "é" plus " (2)" would make 260 characters, so four "é" give way, leaving 252.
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
                 {{Action::add, 7, "Travel"}, {Action::add, 8, "travel (2)"}}},
        // A suffix never makes a name longer than a name may be: its end gives way, whole
        // characters at a time.
        PlanCase{
            "SuffixWithinTheNameLimit",
            {profile(7, repeated("é", 256)), profile(8, repeated("é", 256))},
            false,
            {{Action::add, 7, repeated("é", 256)}, {Action::add, 8, repeated("é", 252) + " (2)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored profile holds kMaxProfileId, so an entry that needs a new id would have to go past
// it, and planImport throws RangeError.
TEST(PlanImportTest, GivesNoIdPastTheLastOne) {
    const ProfileList stored = {profile(orrisk::limits::kMaxProfileId, "Last")};
    EXPECT_THROW(planImport(stored, {profile(orrisk::limits::kMaxProfileId, "Again")}, false),
                 orrisk::RangeError);
}

}  // namespace
}  // namespace veltrimctl
