// Undo and redo of the user's actions against the real stand-in library in a temporary store,
// the device writes on a virtual-time scheduler. What the library was asked is read from its
// request log; the devices' settings and the stored profiles from the library itself.

#include "application/undo_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "application/app_state.h"
#include "application/change_text.h"
#include "application/peripherals_manager.h"
#include "application/user_changes.h"
#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"
#include "utils/async/manual_scheduler.h"
#include "utils/errors.h"

namespace veltrim {
namespace {

using orrisk::Response;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Json = nlohmann::ordered_json;

// Overwrites the variable each time. Unlike ScopedEnvironment, it never unsets a variable and
// never puts an old value back.
void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The device set given to the library: one mouse, one keyboard and one headset. kMouseId and the
// keyboard id in seen() must match the vid_pid values here.
constexpr const char* kDemoDevices =
    R"({"mouse":[{"vid_pid":"258a:4401","name":"Vireo Strike GEN 1"}],)"
    R"("keyboard":[{"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"}],)"
    R"("headset":[{"vid_pid":"0d8c:0024","name":"Ember Chorus GEN 2"}]})";

// The store, the device set and the request log live for the whole run: the library reads its
// switches once per process.
class StoreEnvironment : public ::testing::Environment {
public:
    // A random folder name keeps runs apart. The three variables are set before any test loads the
    // library, because the library reads them only once per process.
    void SetUp() override {
        std::random_device random;
        directory = std::filesystem::temp_directory_path() /
                    ("veltrim_undo_" + std::to_string(random()));
        std::filesystem::create_directories(directory / "store");
        setEnvironment("CORVANE_HOME", (directory / "store").string());
        setEnvironment("CORVANE_LOG", log().string());
        setEnvironment("CORVANE_DEVICES", devices().string());
        writeDevices(kDemoDevices);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path log() const { return directory / "requests.jsonl"; }
    std::filesystem::path devices() const { return directory / "devices.json"; }
    // Whole and at once, as the library's README asks of a script.
    void writeDevices(const std::string& text) const {
        // The file is written beside devices.json and then renamed over it, so the library never
        // reads a half-written device list.
        const auto temporary = directory / "devices.json.new";
        std::ofstream(temporary, std::ios::binary) << text;
        std::filesystem::rename(temporary, devices());
    }
    std::filesystem::path directory;
};

// Registered during static initialisation; gtest owns the object and runs its SetUp before the
// first test. The pointer is kept for log() and writeDevices().
auto* const storeEnvironment = static_cast<StoreEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new StoreEnvironment));

// A request of the log as a line: the export, the command and what was sent, without the device
// id; a profile's text is left out ("Profile save 2").
std::string requestLine(const Json& request) {
    const std::string name = request.at("export").get<std::string>();
    const Json& args = request.at("args");
    // A null value prints as "-", strings print without quotes, and other values print in JSON
    // form. For example, the args ["set", 1000] after the device id give "set 1000".
    const auto text = [](const Json& value) {
        if (value.is_null()) return std::string("-");
        return value.is_string() ? value.get<std::string>() : value.dump();
    };
    // Only the command and the id are kept, so a save prints as "Profile save 2" without the
    // profile's text.
    if (name == "Profile") return name + " " + text(args.at(0)) + " " + text(args.at(1));
    if (name == "List") return name;
    std::string line = name;
    // The exports that take a device id have it first.
    const std::size_t first = name == "Headset" ? 0 : 1;
    for (std::size_t i = first; i < args.size(); ++i) line += " " + text(args[i]);
    return line;
}

bool isWrite(const std::string& line) {
    // A line counts as a write when it contains one of these words; " get" lines never match.
    // "Profile save 2" matches " save " because the id follows it.
    for (const char* command : {" set", " save ", " delete "}) {
        if (line.find(command) != std::string::npos) return true;
    }
    return false;
}

// What a user sees of the system: the devices' settings as the library answers "get", the stored
// profiles by id, the selected profile.
struct Seen {
    // One line per "get" answer, always in the same order: mouse lighting, polling rate, DPI,
    // keyboard lighting, headset.
    std::string devices;
    // Each stored profile's JSON dump, keyed by id; a map keeps the comparison independent of the
    // library's order.
    std::map<std::int64_t, std::string> stored;
    std::optional<std::int64_t> selected;
    // The defaulted equality compares all three members; EXPECT_EQ and ASSERT_NE on Seen rely on
    // it, and operator<< below prints both sides when they differ.
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << seen.devices << "\nselected " << (seen.selected ? std::to_string(*seen.selected) : "none");
    for (const auto& [id, text] : seen.stored) out << "\n" << id << ": " << text;
    return out;
}

AppState& state() {
    return AppState::instance();
}

UndoHistory& history() {
    return UndoHistory::instance();
}

// Linear search of the profiles the app has listed; it returns nullptr when no profile has that
// id.
std::shared_ptr<orrisk::Profile> listedProfile(std::int64_t id) {
    for (const auto& listed : *state().profiles()) {
        if (listed->id() == id) return listed;
    }
    return nullptr;
}

template <typename T>
std::shared_ptr<T> device() {
    for (const auto& peripheral : *state().peripherals()) {
        if (auto typed = std::dynamic_pointer_cast<T>(peripheral)) return typed;
    }
    return nullptr;
}

std::shared_ptr<orrisk::Mouse> mouse() {
    return device<orrisk::Mouse>();
}

// The mouse's stages with stage `index` (from 0) at `dpi`.
std::shared_ptr<const orrisk::MouseDPI> stagesWith(std::size_t index, std::int64_t dpi) {
    // Copies the current stages and replaces one value, keeping that stage's colour; index must be
    // within the stage list. For example, stagesWith(1, 1600) on the default stages gives
    // kGamingStages.
    auto stages = mouse()->configuration()->dpi()->values();
    stages[index] = orrisk::DPIValue(stages[index].color(), dpi);
    return std::make_shared<const orrisk::MouseDPI>(std::move(stages));
}

class UndoTest : public ::testing::Test {
protected:
    static constexpr const char* kMouseId = "258a:4401";

    // Each test starts from the same store. The device file is reset because one test unplugs the
    // mouse, and every stored profile is deleted. The manager, state and history singletons are
    // then rebuilt on this test's client and scheduler.
    void SetUp() override {
        storeEnvironment->writeDevices(kDemoDevices);
        client->load();
        const Response stored = client->profile("get");
        if (stored.success()) {
            for (const auto& profile : Json::parse(stored.message())) {
                client->profile("delete", profile.at("id").get<std::int64_t>());
            }
        }
        orrisk::setPeripheralsManagerForTesting(
            std::make_unique<orrisk::PeripheralsManager>(client, scheduler));
        AppState::resetForTesting();
        UndoHistory::resetForTesting();
        // The listener records each history event in order, so tests can read the last one through
        // events.back().
        history().setListener([this](const UndoHistory::Event& event) { events.push_back(event); });
        finish(state().init(true));

        // Work (id 1) keeps the default's settings; Gaming (id 2) is selected and takes the
        // mouse's changes below, so that each action of the table changes something.
        finishProfile(state().createProfile("Work", 2, *state().peripherals()));
        finishProfile(state().createProfile("Gaming", 1, *state().peripherals()));
        finish(state().reload(true));
        state().setSelectedProfile(listedProfile(2));
        // Gaming is set to wave lighting in red and green with speed 2 and brightness 3, polling
        // 500, and stage 2 at 1600. The "before" halves of the action cases' expected writes, such
        // as "MouseRGB set wave ff0000,00ff00 2 3", come from these values.
        const auto changed = mouse()->configuration()->copyWith(
            {.rgb = mouse()->configuration()->rgb()->copyWith(
                 {.mode = "wave",
                  .colors = std::make_shared<const std::vector<std::int64_t>>(
                      std::vector<std::int64_t>{0xFFFF0000, 0xFF00FF00}),
                  .speed = 2,
                  .brightness = 3}),
             .pr = 500,
             .dpi = stagesWith(1, 1600)});
        // Not the user's action: the history stays empty.
        orrisk::peripheralsManager->update(mouse(), changed).detach();
        // The detached update's device writes run only when virtual time moves. After that,
        // updateCurrentProfileFor records the mouse in Gaming.
        scheduler->advance(milliseconds(100));
        finish(state().updateCurrentProfileFor(mouse()));
        ASSERT_FALSE(history().canUndo());
    }

    void TearDown() override {
        // Runs any work still scheduled before the singletons that it may touch are reset.
        scheduler->advance(milliseconds(10'000));
        UndoHistory::resetForTesting();
        AppState::resetForTesting();
        orrisk::setPeripheralsManagerForTesting(nullptr);
    }

    // Virtual time moves only through advance; one second is enough for every task here. get()
    // returns the result or rethrows the task's exception.
    void finish(orrisk::Task<void> task) {
        scheduler->advance(milliseconds(1000));
        ASSERT_TRUE(task.isReady());
        task.get();
    }
    void finishProfile(orrisk::Task<std::shared_ptr<orrisk::Profile>> task) {
        scheduler->advance(milliseconds(1000));
        ASSERT_TRUE(task.isReady());
        task.get();
    }

    // Device settings and profiles come from the library's own "get" answers, not from the app's
    // copies; only the selection is read from the app. These gets are logged too, so callers drain
    // the log after calling seen().
    Seen seen() {
        Seen now;
        for (const Response& answer :
             {client->mouseRGB(kMouseId, "get"), client->mousePR(kMouseId, "get"),
              client->mouseDPI(kMouseId, "get"), client->keyboardRGB("2ea8:2123", "get"),
              client->headset("get", "all")}) {
            now.devices += std::string(answer.message()) + "\n";
        }
        const Response stored = client->profile("get");
        if (stored.success()) {
            for (const auto& entry : Json::parse(stored.message())) {
                now.stored[entry.at("id").get<std::int64_t>()] = entry.dump();
            }
        }
        const auto selected = state().selectedProfile();
        if (selected) now.selected = selected->id();
        return now;
    }

    // The log's lines from here on, by the next call.
    std::vector<std::string> requestsSinceLastCall() {
        std::ifstream in(storeEnvironment->log(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(_logOffset));
        std::vector<std::string> lines;
        std::string text;
        while (std::getline(in, text)) {
            if (!text.empty()) lines.push_back(requestLine(Json::parse(text)));
        }
        _logOffset = std::filesystem::file_size(storeEnvironment->log());
        return lines;
    }
    std::vector<std::string> writesSinceLastCall() {
        std::vector<std::string> writes;
        for (const auto& line : requestsSinceLastCall()) {
            if (isWrite(line)) writes.push_back(line);
        }
        return writes;
    }

    // The library file is looked up in the test executable's own folder.
    std::shared_ptr<orrisk::LocalDynamicLibraryClient> client =
        std::make_shared<orrisk::LocalDynamicLibraryClient>(
            orrisk::platform::executableDirectory() + orrisk::platform::pathSeparator() +
            orrisk::platform::sharedLibraryFileName("corvane"));
    // Virtual clock: scheduled work runs only inside advance().
    std::shared_ptr<orrisk::ManualScheduler> scheduler =
        std::make_shared<orrisk::ManualScheduler>();
    std::vector<UndoHistory::Event> events;

private:
    // Byte offset into the request log, up to which lines have already been returned.
    std::uintmax_t _logOffset = 0;
};

// One kind of user action: what it does, as the screens do it, and the writes that its do, undo
// and redo send (each only what differs from the settings and profiles before it).
struct ActionCase {
    const char* name;
    // Starts the action and returns its task; the test finishes the task on the virtual clock.
    std::function<orrisk::Task<void>(UndoTest&)> act;
    std::string description;
    // Expected write lines in log order, in the form made by requestLine.
    std::vector<std::string> doWrites;
    std::vector<std::string> undoWrites;
    std::vector<std::string> redoWrites;
};

// Goes through user_changes::changeDevice, which records a history step, unlike the direct manager
// update in SetUp.
orrisk::Task<void> changeMouse(orrisk::MouseConfiguration::Changes changes) {
    auto mouse = device<orrisk::Mouse>();
    return user_changes::changeDevice(mouse, mouse->configuration()->copyWith(changes));
}

orrisk::Task<void> changeMouseLighting(orrisk::PeripheralRGB::Changes changes) {
    auto mouse = device<orrisk::Mouse>();
    return changeMouse({.rgb = mouse->configuration()->rgb()->copyWith(changes)});
}

// The editor's edits reload the profiles afterwards.
orrisk::Task<void> thenReload(orrisk::Task<std::shared_ptr<orrisk::Profile>> edit) {
    // Reloading after the edit puts the reload's device writes among the action's writes.
    co_await std::move(edit);
    co_await state().reload(true);
}
orrisk::Task<void> thenReload(orrisk::Task<void> edit) {
    co_await std::move(edit);
    co_await state().reload(true);
}

// Six colour:dpi stages; Gaming differs from the default only in stage 2 (500 against 1600).
const char* const kDefaultStages = "ff0000:400,00ff00:500,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400";
const char* const kGamingStages = "ff0000:400,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400";

std::vector<ActionCase> actionCases() {
    // The mouse's writes from Gaming to its default settings and back, in lighting, polling, DPI
    // order. The default lighting has an empty colour list, which prints as the two spaces.
    const std::string mouseToDefault[] = {
        "MouseRGB set colorful_streaming  3 0", "MousePollingRate set 1000",
        std::string("MouseDPI set ") + kDefaultStages};
    const std::string mouseToGaming[] = {"MouseRGB set wave ff0000,00ff00 2 3",
                                         "MousePollingRate set 500",
                                         std::string("MouseDPI set ") + kGamingStages};
    // Each case's undo writes put back the settings of SetUp, and its redo writes repeat the do
    // writes, except where a case's own comment explains otherwise.
    return {
        {"slider (brightness)",
         [](UndoTest&) { return changeMouseLighting({.brightness = 5}); },
         "Brightness: 3 -> 5",
         {"MouseRGB set wave ff0000,00ff00 2 5", "Profile save 2"},
         {"MouseRGB set wave ff0000,00ff00 2 3", "Profile save 2"},
         {"MouseRGB set wave ff0000,00ff00 2 5", "Profile save 2"}},
        {"checkbox (microphone mute)",
         [](UndoTest&) {
             auto headset = device<orrisk::Headset>();
             const auto configuration = headset->configuration();
             return user_changes::changeDevice(
                 headset, configuration->copyWith({.mic = configuration->mic()->copyWith(
                                                       {.mute = true})}));
         },
         "Microphone mute: off -> on",
         {"Headset set mic_mute 1", "Profile save 2"},
         {"Headset set mic_mute 0", "Profile save 2"},
         {"Headset set mic_mute 1", "Profile save 2"}},
        {"lighting mode (keyboard)",
         [](UndoTest&) {
             // The keyboard configuration is rebuilt from the changed lighting alone.
             auto keyboard = device<orrisk::Keyboard>();
             return user_changes::changeDevice(
                 keyboard, std::make_shared<const orrisk::KeyboardConfiguration>(
                               keyboard->configuration()->rgb()->copyWith({.mode = "ripple"})));
         },
         "Lighting mode: Center Surfing -> Ripple",
         {"KeyboardRGB set ripple ff0000,ff0000 3 5", "Profile save 2"},
         {"KeyboardRGB set center_surfing  3 5", "Profile save 2"},
         {"KeyboardRGB set ripple ff0000,ff0000 3 5", "Profile save 2"}},
        {"colour",
         [](UndoTest&) {
             return changeMouseLighting({.colors = std::make_shared<const std::vector<std::int64_t>>(
                                             std::vector<std::int64_t>{0xFFFF0000, 0xFF0000FF})});
         },
         "Colour 2: #00ff00 -> #0000ff",
         {"MouseRGB set wave ff0000,0000ff 2 3", "Profile save 2"},
         {"MouseRGB set wave ff0000,00ff00 2 3", "Profile save 2"},
         {"MouseRGB set wave ff0000,0000ff 2 3", "Profile save 2"}},
        {"polling rate",
         [](UndoTest&) { return changeMouse({.pr = 1000}); },
         "Polling rate: 500 -> 1000",
         {"MousePollingRate set 1000", "Profile save 2"},
         {"MousePollingRate set 500", "Profile save 2"},
         {"MousePollingRate set 1000", "Profile save 2"}},
        {"DPI stage",
         [](UndoTest&) { return changeMouse({.dpi = stagesWith(1, 800)}); },
         "DPI stage 2: 1600 -> 800",
         {"MouseDPI set ff0000:400,00ff00:800,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400",
          "Profile save 2"},
         {std::string("MouseDPI set ") + kGamingStages, "Profile save 2"},
         {"MouseDPI set ff0000:400,00ff00:800,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400",
          "Profile save 2"}},
        {"Set to default",
         [](UndoTest&) { return user_changes::setToDefault(device<orrisk::Mouse>()); },
         "Vireo Strike GEN 1 set to default",
         {mouseToDefault[0], mouseToDefault[1], mouseToDefault[2], "Profile save 2"},
         {mouseToGaming[0], mouseToGaming[1], mouseToGaming[2], "Profile save 2"},
         {mouseToDefault[0], mouseToDefault[1], mouseToDefault[2], "Profile save 2"}},
        {"profile applied",
         [](UndoTest&) -> orrisk::Task<void> {
             // applyProfile records the step around the callback, which applies Work to the
             // devices and selects it. No profile is stored, so no "Profile save" appears.
             const auto work = listedProfile(1);
             // What a chip's click does.
             user_changes::applyProfile(work, [&] {
                 orrisk::peripheralsManager->applyProfile(*work);
                 state().setSelectedProfile(work);
             });
             // co_return makes the lambda a coroutine, so it returns a Task that has already
             // finished.
             co_return;
         },
         "Profile \"Work\" applied",
         // Applying sends the keyboard's lighting too (its entry's colour list is another
         // object); its undo and redo send what differs only.
         {mouseToDefault[0], mouseToDefault[1], mouseToDefault[2],
          "KeyboardRGB set center_surfing  3 5"},
         {mouseToGaming[0], mouseToGaming[1], mouseToGaming[2]},
         {mouseToDefault[0], mouseToDefault[1], mouseToDefault[2]}},
        {"new profile saved",
         [](UndoTest&) {
             return thenReload(
                 user_changes::createProfile("Fresh", 3, *state().peripherals()));
         },
         "Profile \"Fresh\" created",
         // The editor's reload applies the selected profile again, which sends its lighting
         // again (compared by its colour list's identity); an undo leaves the devices alone.
         {"Profile save 3", "MouseRGB set wave ff0000,00ff00 2 3",
          "KeyboardRGB set center_surfing  3 5"},
         {"Profile delete 3"},
         {"Profile save 3"}},
        {"profile changes saved",
         [](UndoTest&) {
             // A profile that is not the active one: its stored entries stay.
             return thenReload(user_changes::saveProfile(1, "Office", 4, false,
                                                         *state().peripherals(), {}));
         },
         "Profile \"Work\" renamed to \"Office\"",
         {"Profile save 1", "MouseRGB set wave ff0000,00ff00 2 3",
          "KeyboardRGB set center_surfing  3 5"},
         {"Profile save 1"},
         {"Profile save 1"}},
        {"profile deleted",
         [](UndoTest&) { return thenReload(user_changes::deleteProfile(listedProfile(2))); },
         "Profile \"Gaming\" deleted",
         {"Profile delete 2"},
         {"Profile save 2"},
         {"Profile delete 2"}},
    };
}

// The fixture run once for each ActionCase.
class UndoActionTest : public UndoTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(UndoActionTest, UndoPutsBackWhatTheActionChangedAndRedoMakesItAgain) {
    const ActionCase& action = GetParam();
    const Seen before = seen();
    // Drops the gets made by seen() and everything logged during SetUp.
    requestsSinceLastCall();

    finish(action.act(*this));
    EXPECT_THAT(writesSinceLastCall(), ElementsAreArray(action.doWrites)) << "do";
    const Seen after = seen();
    // A case that changes nothing could not show that undo puts anything back.
    ASSERT_NE(after, before) << "the action changed nothing";
    ASSERT_EQ(history().size(), 1u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, UndoHistory::Event::Kind::done);
    EXPECT_EQ(events.back().text, action.description);

    // Drops the gets made by seen() after the action.
    requestsSinceLastCall();
    finish(history().undo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAreArray(action.undoWrites)) << "undo";
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(events.back().kind, UndoHistory::Event::Kind::undone);
    EXPECT_EQ(events.back().text, action.description);
    EXPECT_FALSE(history().canUndo());
    EXPECT_TRUE(history().canRedo());

    requestsSinceLastCall();
    finish(history().redo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAreArray(action.redoWrites)) << "redo";
    EXPECT_EQ(seen(), after);
    EXPECT_EQ(events.back().kind, UndoHistory::Event::Kind::redone);
    EXPECT_TRUE(history().canUndo());
    EXPECT_FALSE(history().canRedo());
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfAction, UndoActionTest, ::testing::ValuesIn(actionCases()),
                         [](const auto& info) {
                             // The test name keeps only the case name's letters and digits; for
                             // example, "slider (brightness)" becomes "sliderbrightness".
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// An entry whose lighting reads the same as the device's is another list object: the apply sends
// it again, but its undo puts back only what differs.
TEST_F(UndoTest, UndoingAnApplySendsOnlyTheSettingsThatDiffer) {
    // Twin is a copy of Gaming under id 5, with the mouse's DPI set to the default stages; it is
    // saved straight through the library, so it is no user step.
    Json twin = Json::parse(listedProfile(2)->toString());
    twin["id"] = 5;
    twin["name"] = "Twin";
    for (auto& entry : twin["peripherals"]) {
        if (entry["type"] == "mouse") entry["configuration"]["dpi"] = kDefaultStages;
    }
    ASSERT_TRUE(client->profile("save", 5, twin.dump()).success());
    finish(state().reload(true));
    const Seen before = seen();
    requestsSinceLastCall();

    const auto chosen = listedProfile(5);
    // applyProfile returns no task here, so time is advanced directly.
    user_changes::applyProfile(chosen, [&] {
        orrisk::peripheralsManager->applyProfile(*chosen);
        state().setSelectedProfile(chosen);
    });
    scheduler->advance(milliseconds(1000));
    // The lighting and keyboard entries match the devices but are still sent; only DPI really
    // differs.
    EXPECT_THAT(writesSinceLastCall(),
                ElementsAre("MouseRGB set wave ff0000,00ff00 2 3",
                            std::string("MouseDPI set ") + kDefaultStages,
                            "KeyboardRGB set center_surfing  3 5"));

    finish(history().undo());
    // The undo compares values and sends only the DPI that changed.
    EXPECT_THAT(writesSinceLastCall(), ElementsAre(std::string("MouseDPI set ") + kGamingStages));
    EXPECT_EQ(seen(), before);
}

TEST_F(UndoTest, TheLockedDefaultIsNeverWritten) {
    // Profile 0 is the locked default. Changes still reach the device, but no "Profile save"
    // appears on do, undo or redo.
    state().setSelectedProfile(listedProfile(0));
    const Seen before = seen();
    requestsSinceLastCall();

    finish(changeMouse({.pr = 250}));
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("MousePollingRate set 250"));
    finish(history().undo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("MousePollingRate set 500"));
    EXPECT_EQ(seen(), before);
    finish(history().redo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("MousePollingRate set 250"));
}

TEST_F(UndoTest, ANewActionAfterAnUndoDropsTheRedoStepsAndTheRunKeepsTheLast100) {
    // Steps alternate between 1000 (even i) and 500 (odd i). The 101st step pushes out the first
    // one (500 -> 1000), so only kMaxSteps are kept.
    for (int i = 0; i < 101; ++i) finish(changeMouse({.pr = i % 2 == 0 ? 1000 : 500}));
    EXPECT_EQ(history().size(), UndoHistory::kMaxSteps);

    finish(history().undo());
    finish(history().undo());
    ASSERT_TRUE(history().canRedo());
    // The size counts redo steps too. The two undone steps go and the new one is added: kMaxSteps
    // - 2 + 1.
    finish(changeMouse({.dpi = stagesWith(0, 200)}));
    EXPECT_FALSE(history().canRedo());
    EXPECT_EQ(history().size(), UndoHistory::kMaxSteps - 1);
    ASSERT_NE(history().nextUndo(), nullptr);
    // The DPI step's description numbers the stages from 1.
    EXPECT_EQ(history().nextUndo()->description, "DPI stage 1: 400 -> 200");

    // Undone all the way: the oldest step kept is the second change.
    while (history().canUndo()) finish(history().undo());
    // The oldest step kept is i == 1, 1000 -> 500, so undoing it leaves 1000.
    EXPECT_EQ(mouse()->configuration()->pr(), 1000);
}

TEST_F(UndoTest, AStepWhoseDeviceIsUnpluggedIsSkippedWithANotice) {
    // The polling step and the profile creation are taken first; then the device list is rewritten
    // without the mouse and reloaded.
    finish(changeMouse({.pr = 1000}));
    finish(thenReload(user_changes::createProfile("Fresh", 3, *state().peripherals())));
    storeEnvironment->writeDevices(
        R"({"keyboard":[{"vid_pid":"2ea8:2123","name":"Grandstand Lattice Keys"}],)"
        R"("headset":[{"vid_pid":"0d8c:0024","name":"Ember Chorus GEN 2"}]})");
    finish(state().reload());
    ASSERT_EQ(mouse(), nullptr);

    finish(history().undo());  // the new profile: its device is not needed
    EXPECT_EQ(events.back().kind, UndoHistory::Event::Kind::undone);
    // Drops the requests of the first undo.
    requestsSinceLastCall();
    finish(history().undo());
    EXPECT_EQ(events.back().kind, UndoHistory::Event::Kind::skipped);
    EXPECT_EQ(events.back().text, "Polling rate: 500 -> 1000");
    EXPECT_THAT(events.back().notConnected, ElementsAre("Vireo Strike GEN 1"));
    // A skipped step sends nothing to the library.
    EXPECT_THAT(writesSinceLastCall(), IsEmpty());
    // Dropped: nothing is left to undo, and the skipped step is no redo either.
    EXPECT_FALSE(history().canUndo());
    // One step is left: the redo of the profile creation.
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(history().nextRedo()->description, "Profile \"Fresh\" created");
}

// Another program (veltrimctl set) changed other settings of the device, and recorded them in
// the selected profile, since the step: undo and redo put back only what the step changed.
TEST_F(UndoTest, UndoAndRedoKeepTheSettingsAnotherProgramChangedSince) {
    // After the step, the device's DPI and Gaming's stored DPI are changed straight through the
    // library, as another program would change them.
    finish(changeMouse({.pr = 250}));
    const std::string stages =
        "ff0000:1200,00ff00:1600,0000ff:600,00ffff:800,ffff00:1200,ff00ff:2400";
    ASSERT_TRUE(client->mouseDPI(kMouseId, "set", stages).success());
    Json gaming = Json::parse(listedProfile(2)->toString());
    for (auto& entry : gaming["peripherals"]) {
        if (entry["type"] == "mouse") entry["configuration"]["dpi"] = stages;
    }
    ASSERT_TRUE(client->profile("save", 2, gaming.dump()).success());
    finish(state().reload(false, false));  // as the window does when veltrimctl tells it
    requestsSinceLastCall();
    // Reads Gaming's stored mouse configuration, or null JSON if there is none.
    const auto storedMouse = [&] {
        const Json stored = Json::parse(seen().stored.at(2));
        for (const auto& entry : stored["peripherals"]) {
            if (entry["type"] == "mouse") return entry["configuration"];
        }
        return Json();
    };

    // Only the polling rate goes back; the device and the stored entry keep the other program's
    // stages.
    finish(history().undo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("MousePollingRate set 500", "Profile save 2"));
    EXPECT_EQ(mouse()->configuration()->dpi()->toString(), stages);
    EXPECT_EQ(storedMouse()["dpi"], stages);
    EXPECT_EQ(storedMouse()["pr"], 500);

    finish(history().redo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("MousePollingRate set 250", "Profile save 2"));
    EXPECT_EQ(mouse()->configuration()->dpi()->toString(), stages);
    EXPECT_EQ(storedMouse()["dpi"], stages);
    EXPECT_EQ(storedMouse()["pr"], 250);
}

// The program in front chose another profile since the change (no step of its own): the undo
// puts back the entry of the profile that recorded it, and the devices and the selection stay
// with the profile in use.
TEST_F(UndoTest, AChangeOfAProfileNoLongerInUseGoesBackInItsEntryAlone) {
    // Work is applied and selected directly, with no step. The true argument is what makes
    // selectedAutomatically() hold afterwards.
    finish(changeMouse({.pr = 250}));
    const auto work = listedProfile(1);
    orrisk::peripheralsManager->applyProfile(*work);
    state().setSelectedProfile(work, true);
    scheduler->advance(milliseconds(1000));
    const auto workRate = mouse()->configuration()->pr();
    ASSERT_NE(workRate, 250);
    requestsSinceLastCall();
    const auto storedRate = [&] {
        const Json stored = Json::parse(seen().stored.at(2));
        for (const auto& entry : stored["peripherals"]) {
            if (entry["type"] == "mouse") return entry["configuration"]["pr"];
        }
        return Json();
    };

    // Only Gaming's stored entry is written; the devices stay at Work's rate and Work stays
    // selected.
    finish(history().undo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("Profile save 2"));
    EXPECT_EQ(storedRate(), 500);
    EXPECT_EQ(mouse()->configuration()->pr(), workRate);
    EXPECT_EQ(state().selectedProfile()->id(), 1);
    EXPECT_TRUE(state().selectedAutomatically());

    finish(history().redo());
    EXPECT_THAT(writesSinceLastCall(), ElementsAre("Profile save 2"));
    EXPECT_EQ(storedRate(), 250);
    EXPECT_EQ(mouse()->configuration()->pr(), workRate);
}

// Another program's change of the profile since the edit is kept: the undo is refused and the
// step goes.
TEST_F(UndoTest, AProfileThatAnotherProgramChangedIsLeftAsItIs) {
    // The profile is renamed to "Office" as a user step, then renamed again through the library.
    // The undo then throws, changes nothing, and drops the step without leaving a redo.
    finish(thenReload(user_changes::saveProfile(1, "Office", 4, false, *state().peripherals(), {})));
    Json other = Json::parse(listedProfile(1)->toString());
    other["name"] = "Changed elsewhere";
    ASSERT_TRUE(client->profile("save", 1, other.dump()).success());
    const Seen before = seen();

    auto undo = history().undo();
    scheduler->advance(milliseconds(1000));
    ASSERT_TRUE(undo.isReady());
    EXPECT_THROW(undo.get(), orrisk::Exception);
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(history().size(), 0u);
}

}  // namespace
}  // namespace veltrim
