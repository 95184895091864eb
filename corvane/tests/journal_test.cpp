// The profile store's two files: profiles.json as last rewritten, and the journal of the saves and
// deletes since. Seen through the exports, by restarts and by a second process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "corvane.h"
#include "json.h"
#include "library.h"
#include "platform.h"
#include "profile_store.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::reply;

// What the store should hold: texts by id in first-saved order, a re-save keeping its place.
class Expected {
public:
    void save(int id, const std::string& text) {
        for (auto& entry : _entries) {
            if (entry.first == id) {
                entry.second = text;
                return;
            }
        }
        _entries.emplace_back(id, text);
    }
    bool remove(int id) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->first == id) {
                _entries.erase(it);
                return true;
            }
        }
        return false;
    }
    // The "get" answer.
    std::string text() const {
        std::string answer = "[";
        for (const auto& entry : _entries) {
            if (answer.size() > 1) answer += ",";
            answer += entry.second;
        }
        return answer + "]";
    }

private:
    std::vector<std::pair<int, std::string>> _entries;
};

class CorvaneJournalTest : public testing::Test {
protected:
    // A profile that takes profiles.json past 16 KiB, from where changes go to the journal.
    static std::string large(int id) { return test::savedText(id, 17 * 1024); }

    void SetUp() override { startAfresh(); }
    void TearDown() override {
        Library::resetForTests();
        std::error_code ignored;
        for (const auto& dir : homes) fs::remove_all(dir, ignored);
    }
    void startAfresh() {
        homes.push_back(test::freshDirectory("journal"));
        home = homes.back();
        test::useStore(home);
        Library::resetForTests();
    }
    static void restart() { Library::resetForTests(); }

    // The "get" answer's text ("[]" when nothing is stored).
    static std::string stored() { return reply(Profile("get", 0, "")).message; }
    void save(Expected& expected, int id, const std::string& text) {
        ASSERT_TRUE(reply(Profile("save", id, text.c_str())).success) << text;
        expected.save(id, text);
    }
    std::optional<platform::FileStamp> baseStamp() const {
        return platform::stamp(home / "profiles.json");
    }
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".corrupt") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    // A short form of a "get" answer for failure messages: each profile's id and text length.
    static std::string outline(const std::string& answer) {
        std::string text;
        for (const auto& profile : Json::parse(answer)) {
            text += profile.value("id", -1) == -1 ? "?" : std::to_string(profile["id"].get<int>());
            text += ':';
            text += std::to_string(profile.dump().size());
            text += ' ';
        }
        return text;
    }

    std::vector<fs::path> homes;
    fs::path home;
};

// A long run of saves and deletes of varied sizes: the journal is appended to and profiles.json
// rewritten many times, with restarts in between, and the store always answers what was saved,
// in first-saved order.
TEST_F(CorvaneJournalTest, SavesAndDeletesSurviveRestartsAndRewrites) {
    std::mt19937 random(20240518);
    std::uniform_int_distribution<int> ids(1, 30);
    std::uniform_int_distribution<int> padding(0, 1500);
    std::uniform_int_distribution<int> dice(0, 5);
    Expected expected;
    save(expected, 100, large(100));
    int rewrites = 0;
    int appends = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int id = ids(random);
        const auto before = baseStamp();
        if (dice(random) == 0) {
            const bool present = expected.remove(id);
            EXPECT_EQ(reply(Profile("delete", id, "")).success, present);
        } else {
            // Spacing, escapes and non-ASCII as the caller wrote them.
            const std::string text = "{ \"id\": " + std::to_string(id) +
                                     ", \"step\":" + std::to_string(step) +
                                     ",\"name\":\"Jeu \\\"🎮\\\" é\\n\"," + "\"pad\":\"" +
                                     std::string(padding(random), 'x') + "\"}";
            save(expected, id, text);
        }
        (baseStamp() == before ? appends : rewrites)++;
        if (step % 37 == 0) restart();
        ASSERT_EQ(stored(), expected.text());
    }
    restart();
    EXPECT_EQ(stored(), expected.text());
    // Both ways of writing were taken, appends far more often.
    EXPECT_GE(rewrites, 3);
    EXPECT_GT(appends, 5 * rewrites);
    EXPECT_TRUE(asideFiles().empty());
}

struct TornTail {
    const char* name;
    std::string bytes;
};

// A process killed while appending leaves the start of its line; a lost flush leaves zeros or a
// line that does not read. None of it is served, and the next save (here by a second process,
// seen by this one without a restart) cuts it off.
TEST_F(CorvaneJournalTest, ATornLastLineIsIgnoredAndCutOff) {
    const std::vector<TornTail> cases = {
        {"a line cut short", R"({"save":3,"json":"{\"name\":\"Torn\"})"},
        {"zeros of a lost flush", std::string(64, '\0')},
        {"a whole line that is no change", "{\"save\":3}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        Expected expected;
        save(expected, 1, large(1));
        save(expected, 2, R"({"name":"B"})");
        {
            std::ofstream journal(home / "profiles.journal", std::ios::binary | std::ios::app);
            journal << c.bytes;
        }
        restart();
        EXPECT_EQ(stored(), expected.text());

        test::ChildProcesses child;
        child.start({"--child", "saver", "4", "1", "10"});
        EXPECT_EQ(child.waitAll(), std::vector<int>{0});
        expected.save(4, test::savedText(4, 10));
        EXPECT_EQ(stored(), expected.text());
        save(expected, 5, R"({"name":"E"})");
        restart();
        EXPECT_EQ(stored(), expected.text());

        const std::string journal = test::readText(home / "profiles.journal");
        EXPECT_EQ(journal.find(c.bytes), std::string::npos);
        EXPECT_EQ(journal.back(), '\n');
        EXPECT_TRUE(asideFiles().empty());
    }
}

// Another process's saves are seen by the next request, without a restart: the lines it appended,
// then a rewrite of profiles.json it made. This process's own index follows both.
TEST_F(CorvaneJournalTest, AnotherProcessesChangesAreSeen) {
    Expected expected;
    save(expected, 1, large(1));
    EXPECT_EQ(stored(), expected.text());
    const auto base = baseStamp();

    test::ChildProcesses children;
    children.start({"--child", "saver", "100", "5", "0"});
    EXPECT_EQ(children.waitAll(), std::vector<int>{0});
    for (int id = 100; id < 105; ++id) expected.save(id, test::savedText(id, 0));
    EXPECT_EQ(baseStamp(), base) << "the other process only appended";
    EXPECT_EQ(stored(), expected.text());

    // Replaces the other process's profile in its place rather than adding a second one.
    save(expected, 102, R"({"name":"Changed here"})");
    EXPECT_EQ(stored(), expected.text());

    children.start({"--child", "saver", "200", "40", "1000"});
    EXPECT_EQ(children.waitAll(), std::vector<int>{0});
    for (int id = 200; id < 240; ++id) expected.save(id, test::savedText(id, 1000));
    EXPECT_NE(baseStamp(), base) << "the other process rewrote profiles.json";
    EXPECT_EQ(stored(), expected.text());

    EXPECT_TRUE(reply(Profile("delete", 100, "")).success);
    expected.remove(100);
    save(expected, 1, R"({"name":"Mine again"})");
    EXPECT_EQ(stored(), expected.text());
    restart();
    EXPECT_EQ(stored(), expected.text());
}

// profiles.json as earlier versions wrote it, or as a benchmark writes it by hand, reads without a
// journal; another one written over a store that has a journal replaces all of it, journal
// included.
TEST_F(CorvaneJournalTest, AProfilesFileWithoutJournalReadsAsItIs) {
    const std::vector<std::string> texts = {R"({"name":"One"})", large(2),
                                            R"({ "name": "Three é" })"};
    Json document{{"profiles", Json::array()}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        document["profiles"].push_back(Json{{"id", 3 - static_cast<int>(i)}, {"json", texts[i]}});
    }
    for (const std::string& written : {document.dump(1, '\t'), document.dump()}) {
        SCOPED_TRACE(written);
        startAfresh();
        test::writeText(home / "profiles.json", written);
        restart();
        Expected expected;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            expected.save(3 - static_cast<int>(i), texts[i]);
        }
        EXPECT_EQ(stored(), expected.text());
        save(expected, 2, R"({"name":"Two again"})");
        save(expected, 9, R"({"name":"Nine"})");
        restart();
        EXPECT_EQ(stored(), expected.text());
        EXPECT_EQ(test::readText(home / "profiles.json"), written) << "only the journal grew";

        // Another file written whole over the store (a temp file renamed), as by hand.
        Json other = Json::parse(written);
        other["profiles"].erase(0);
        test::writeText(home / "profiles.json.new", other.dump());
        fs::rename(home / "profiles.json.new", home / "profiles.json");
        Expected replaced;
        for (std::size_t i = 1; i < texts.size(); ++i) {
            replaced.save(3 - static_cast<int>(i), texts[i]);
        }
        EXPECT_EQ(stored(), replaced.text());
        restart();
        EXPECT_EQ(stored(), replaced.text());
        save(replaced, 4, R"({"name":"Four"})");
        restart();
        EXPECT_EQ(stored(), replaced.text());
        EXPECT_TRUE(asideFiles().empty());
    }
}

// A journal line that does not read, with lines after it, is damage, not a torn end: the lines
// before it were acknowledged and are kept (written into profiles.json), the journal is moved
// aside as it was, and nothing from the damaged line on is served. A damaged profiles.json takes
// its journal aside with it, since the journal's changes apply to that file only.
TEST_F(CorvaneJournalTest, ADamagedJournalIsMovedAsideNotOverwritten) {
    Expected kept;
    save(kept, 1, large(1));
    save(kept, 2, R"({"name":"B"})");
    Expected all = kept;
    save(all, 3, R"({"name":"C"})");
    const std::string journal = test::readText(home / "profiles.journal");
    const std::size_t lastLine = journal.rfind('\n', journal.size() - 2) + 1;
    const std::string damaged =
        journal.substr(0, lastLine) + "not a change\n" + journal.substr(lastLine);
    test::writeText(home / "profiles.journal", damaged);
    restart();

    testing::internal::CaptureStderr();
    EXPECT_EQ(stored(), kept.text());
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("moved aside"), std::string::npos) << reported;
    EXPECT_EQ(asideFiles(), std::vector<std::string>{"profiles.journal.corrupt"});
    EXPECT_EQ(test::readText(home / "profiles.journal.corrupt"), damaged);
    EXPECT_EQ(Json::parse(test::readText(home / "profiles.json"))["profiles"].size(), 2u)
        << "profile 2 of the journal is in profiles.json";
    save(kept, 4, R"({"name":"D"})");
    restart();
    EXPECT_EQ(stored(), kept.text());
    EXPECT_EQ(test::readText(home / "profiles.journal.corrupt"), damaged);

    // Now profiles.json itself.
    save(kept, 5, R"({"name":"E"})");
    const std::string journalNow = test::readText(home / "profiles.journal");
    test::writeText(home / "profiles.json", "{\"profiles\": [");
    restart();
    testing::internal::CaptureStderr();
    EXPECT_EQ(stored(), "[]");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::readText(home / "profiles.json.corrupt"), "{\"profiles\": [");
    EXPECT_EQ(test::readText(home / "profiles.journal.corrupt.1"), journalNow);
    Expected fresh;
    save(fresh, 6, R"({"name":"F"})");
    restart();
    EXPECT_EQ(stored(), fresh.text());
}

struct RewritingChange {
    const char* name;
    std::function<void(Expected&)> change;
};

// A change that takes the journal past profiles.json rewrites profiles.json and then empties the
// journal. A kill between the two leaves the new profiles.json beside the old journal, which must
// not apply to it, also when the changes since the last rewrite cancel out and the profiles are
// again those the journal was written for.
TEST_F(CorvaneJournalTest, AKillBetweenARewriteAndEmptyingTheJournalKeepsTheChange) {
    const std::vector<RewritingChange> cases = {
        {"a save",
         [](Expected& expected) {
             ASSERT_TRUE(reply(Profile("save", 3, R"({"name":"C"})")).success);
             expected.save(3, R"({"name":"C"})");
         }},
        {"a delete of the journal's only profile",
         [](Expected& expected) {
             ASSERT_TRUE(reply(Profile("delete", 2, "")).success);
             expected.remove(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        Expected expected;
        save(expected, 1, large(1));
        // Profile 2's line leaves the journal 5 bytes short of profiles.json, so that the change
        // after it is the one that rewrites.
        const std::string base = test::readText(home / "profiles.json");
        const auto lineSize = [](const std::string& text) {
            return Json{{"save", 2}, {"json", text}}.dump().size() + 1;
        };
        const std::size_t room = base.size() - journalHeaderFor(base).size() - 5;
        const std::string two =
            test::savedText(2, static_cast<int>(room - lineSize(test::savedText(2))));
        save(expected, 2, two);
        ASSERT_EQ(test::readText(home / "profiles.json"), base) << "profile 2 was appended";
        const std::string journal = test::readText(home / "profiles.journal");
        ASSERT_EQ(journal.size(), base.size() - 5);

        c.change(expected);
        const std::string rewritten = test::readText(home / "profiles.json");
        ASSERT_NE(rewritten, base) << "the change rewrote profiles.json";
        EXPECT_EQ(stored(), expected.text());
        test::writeText(home / "profiles.journal", journal);
        restart();
        const std::string afterKill = stored();
        EXPECT_TRUE(afterKill == expected.text())
            << outline(afterKill) << "instead of " << outline(expected.text());
        EXPECT_EQ(Json::parse(rewritten)["profiles"].size(), Json::parse(expected.text()).size());
    }
}

// A read that a rewrite of profiles.json by another process overlaps, after it read profiles.json
// and before it reads the journal, would find the new journal (or none) beside the old file and
// miss what the old journal held: it notices the rewrite and reads again. Here the other process
// is a second store on the same files, rewriting from the reader's pause.
TEST_F(CorvaneJournalTest, AReadThatARewriteOverlapsReadsAgain) {
    for (const bool readBefore : {false, true}) {
        SCOPED_TRACE(readBefore ? "a reader that read the journal before" : "a fresh reader");
        startAfresh();
        ProfileStore writer(home);
        ProfileStore reader(home);
        Expected expected;
        ASSERT_TRUE(writer.save(1, large(1)));
        expected.save(1, large(1));
        ASSERT_TRUE(writer.save(2, R"({"name":"B"})"));
        expected.save(2, R"({"name":"B"})");
        if (readBefore) {
            ASSERT_EQ(reader.listText(), expected.text());
        }
        const auto base = baseStamp();

        int pauses = 0;
        ProfileStore::setReadPauseForTests([&] {
            if (pauses++ > 0) return;
            // Takes the journal past profiles.json: a rewrite, then lines of the new journal.
            EXPECT_TRUE(writer.save(3, large(3)));
            EXPECT_TRUE(writer.save(4, test::savedText(4, 100)));
            EXPECT_TRUE(writer.save(5, test::savedText(5, 100)));
        });
        const auto answer = reader.listText();
        ProfileStore::setReadPauseForTests({});
        EXPECT_NE(baseStamp(), base) << "the writer rewrote profiles.json";
        expected.save(3, large(3));
        expected.save(4, test::savedText(4, 100));
        expected.save(5, test::savedText(5, 100));
        const std::string got = answer.value_or("[]");
        EXPECT_TRUE(got == expected.text())
            << outline(got) << "instead of " << outline(expected.text());
    }
}

// A process that keeps the store open reads it while another one saves: appends and rewrites of
// profiles.json overlap its reads, and each read still answers one whole state, never an older
// one than the read before.
TEST_F(CorvaneJournalTest, AReadBesideAWriterSeesOneWholeState) {
    constexpr int kSaves = 250;
    test::ChildProcesses writer;
    writer.start({"--child", "versions", std::to_string(kSaves), "1500"});
    int newest = 0;
    int reads = 0;
    int rewritesSeen = 0;
    auto base = baseStamp();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (newest < kSaves && std::chrono::steady_clock::now() < deadline) {
        const Json profiles = Json::parse(stored());
        std::map<int, int> versions;
        int top = 0;
        for (const auto& profile : profiles) {
            versions[profile["id"].get<int>()] = profile["version"].get<int>();
            top = std::max(top, profile["version"].get<int>());
        }
        ++reads;
        ASSERT_GE(top, newest) << "read " << reads << " is older than the one before";
        for (int version = std::max(1, top - test::kVersionIds + 1); version <= top; ++version) {
            ASSERT_EQ(versions[test::versionId(version)], version)
                << "read " << reads << " mixes states: " << profiles.dump().substr(0, 300);
        }
        newest = top;
        if (const auto now = baseStamp(); now != base) {
            base = now;
            ++rewritesSeen;
        }
    }
    EXPECT_EQ(writer.waitAll(), std::vector<int>{0});
    EXPECT_EQ(newest, kSaves);
    // The writer appended and rewrote while this process read.
    EXPECT_GE(rewritesSeen, 5);
    EXPECT_GT(reads, rewritesSeen);
}

}  // namespace
}  // namespace corvane
