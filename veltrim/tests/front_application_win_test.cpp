// The Windows watcher for real (under wine in the cross build): two copies of a small program
// under other names, each with a window, brought to the front in turn with SetForegroundWindow.
// The foreground hook reports each with its image path, and the switcher on it, against the real
// stand-in library, makes the switches the rules ask for; a program that ended brings back the
// profile chosen by hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "application/profile_switcher.h"
#include "platform/front_application.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"

namespace veltrim {
namespace {

using platform::FrontProgram;

// The folder of this test executable, where the child program is looked for: GetModuleFileNameW
// with a null module names the running process's own image.
std::filesystem::path programFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A started copy of the child program: its process and thread handles, closed at the end of the
// test, and its visible window once one is found.
struct Child {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
};

// CreateProcessW may write into its command-line buffer, so the quoted path is passed as a mutable
// wstring's data. A failed start only records a test failure and returns a child with null
// handles.
Child start(const std::filesystem::path& program) {
    Child child;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + program.wstring() + L"\"";
    EXPECT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child.process));
    return child;
}

// The first visible top-level window owned by the process. It returns null while the program has
// not shown one yet, so callers retry.
HWND windowOf(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->pid && IsWindowVisible(window)) {
                s->found = window;
                // Returning FALSE stops EnumWindows at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(FrontApplicationWindowsTest, TwoProgramsBroughtToTheFrontInTurnSwitchAsTheRulesSay) {
    testing::startCore(QString());
    AppState& state = AppState::instance();
    // Creates a profile with the given priority over the current peripherals, waits up to 10 s for
    // it, and returns its id for the rules.
    const auto make = [&](const std::string& name, std::int64_t priority) {
        auto task = state.createProfile(name, priority, *state.peripherals());
        EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
        return task.get()->id();
    };
    const auto alphaProfile = make("Alpha", 50);
    const auto betaProfile = make("Beta", 51);
    // Reloads so the two new profiles are in the state. The profile selected afterwards is the
    // hand-chosen one that must come back at the end.
    auto reload = state.reload(true);
    QTRY_VERIFY_WITH_TIMEOUT(reload.isReady(), 10000);
    const std::string handChosen = state.selectedProfile()->name();

    // One folder per test process id, so runs side by side do not share files.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("veltrim_front_win_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto child = programFolder() / "veltrim_front_window_child.exe";
    // The same program is copied under two names: the watcher reports the image path, so each copy
    // matches a different rule.
    std::filesystem::copy_file(child, folder / "alpha.exe",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(child, folder / "beta.exe",
                               std::filesystem::copy_options::overwrite_existing);
    const ProgramSettingsFile settings((folder / "settings.json").string());
    settings.update([&](ProgramSettings& s) {
        // One by its folder and name in another case, as Windows compares them.
        s.applicationRules[alphaProfile] = {{ApplicationRule::Kind::name, "ALPHA"}};
        s.applicationRules[betaProfile] = {
            {ApplicationRule::Kind::path, (folder / "BETA.EXE").string()}};
    });

    Child alpha = start(folder / "alpha.exe");
    Child beta = start(folder / "beta.exe");
    // The assignments inside the condition keep the handles found. Because of &&, beta's window is
    // only searched for once alpha's is found.
    QTRY_VERIFY_WITH_TIMEOUT((alpha.window = windowOf(alpha.process.dwProcessId)) != nullptr &&
                                 (beta.window = windowOf(beta.process.dwProcessId)) != nullptr,
                             30000);

    std::vector<FrontProgram> reported;
    std::vector<std::string> switches;
    ProfileSwitcher::Options options;
    options.scheduler = std::make_shared<QtScheduler>();
    options.settings = settings;
    const auto watcher = platform::systemFrontApplication();
    // Lets the switcher ask the watcher whether a program that matched a rule still runs.
    options.isRunning = [&](const FrontProgram& p) { return watcher->isRunning(p); };
    // Records each switch, marked "*" when automatic, so the sequence can be compared, then
    // applies it to the state.
    options.apply = [&](std::shared_ptr<orrisk::Profile> profile, bool automatically) {
        switches.push_back(profile->name() + (automatically ? "*" : ""));
        state.setSelectedProfile(profile, automatically);
    };
    options.style = PathStyle::windows;
    ProfileSwitcher switcher(std::move(options));
    const auto availability = watcher->start([&](const FrontProgram& program) {
        reported.push_back(program);
        switcher.frontChanged(program);
    });
    ASSERT_TRUE(availability.available) << availability.description;

    // SetForegroundWindow can be refused, so the lambda reports whether the window really is in
    // front, and QTRY retries until it is.
    const auto bring = [](HWND window) {
        SetForegroundWindow(window);
        return GetForegroundWindow() == window;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bring(alpha.window), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!switches.empty() && switches.back() == "Alpha*", 10000);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().pid, static_cast<std::int64_t>(alpha.process.dwProcessId));
    EXPECT_EQ(reported.back().identity.name, "alpha.exe");

    QTRY_VERIFY_WITH_TIMEOUT(bring(beta.window), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(switches.back() == "Beta*", 10000);
    QTRY_VERIFY_WITH_TIMEOUT(bring(alpha.window), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(switches.back() == "Alpha*", 10000);
    EXPECT_EQ(switches, (std::vector<std::string>{"Alpha*", "Beta*", "Alpha*"}));

    // Alpha ends; beta comes to the front and then goes too: the hand-chosen profile is back.
    TerminateProcess(alpha.process.hProcess, 0);
    WaitForSingleObject(alpha.process.hProcess, 10000);
    // Once alpha ends, beta may already be in front with its switch recorded; otherwise it is
    // brought there.
    QTRY_VERIFY_WITH_TIMEOUT(switches.back() == "Beta*" || bring(beta.window), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(switches.back() == "Beta*", 10000);
    TerminateProcess(beta.process.hProcess, 0);
    WaitForSingleObject(beta.process.hProcess, 10000);
    // With both programs gone, the profile applied has no "*", so apply was called with
    // automatically false.
    QTRY_VERIFY_WITH_TIMEOUT(switches.back() == handChosen, 20000);

    for (Child* c : {&alpha, &beta}) {
        CloseHandle(c->process.hThread);
        CloseHandle(c->process.hProcess);
    }
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace veltrim
