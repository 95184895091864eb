// The sign-in switch against the real system's places: the autostart folder (a temporary one) on
// Linux, the registry (keys of the test's own under HKCU) on Windows. What the desktop or Task
// Manager switched off shows off; a moved program is followed only while the entry is on.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <type_traits>

#include "platform/fake_autostart.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>
#else
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#endif

namespace veltrim {
namespace {

// The window's tests stand on it: it must implement the whole interface.
static_assert(!std::is_abstract_v<FakeAutostart>);

#ifndef _WIN32

namespace fs = std::filesystem;

class LinuxAutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder of its own: a parameterised test's name holds a '/'.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // For a parameterised test the name is like "IsFollowedOnlyWhileTheEntryIsOn/Missing";
        // turning the '/' into '-' keeps the root one folder deep instead of nesting a second
        // folder under the temp directory.
        std::replace(name.begin(), name.end(), '/', '-');
        _root = fs::temp_directory_path() /
                ("veltrim-autostart-" + std::to_string(::getpid()) + "-" + name);
        // Clears anything left by an earlier run with the same process id and test name before the
        // root is made again, so each test starts from an empty root.
        fs::remove_all(_root);
        fs::create_directories(_root);
        // Not there yet: switching on creates it.
        _dir = _root / "config" / "autostart";
    }
    // Removes the whole root, along with any entry, blocking file or blocking folder the test
    // created inside it.
    void TearDown() override { fs::remove_all(_root); }

    // Builds the real system switcher for one program path, aimed at the test's folder instead of
    // the user's; tests call it again to act as a separate run of the program, possibly from
    // another path.
    std::unique_ptr<Autostart> autostart(const std::string& executable) const {
        AutostartOptions options;
        options.executablePath = executable;
        options.linuxAutostartDir = _dir.string();
        return makeSystemAutostart(std::move(options));
    }
    // The file name the tests expect the switcher to use inside the autostart folder.
    fs::path entry() const { return _dir / "veltrim.desktop"; }
    // Reads the entry byte for byte; when the file is missing nothing is copied, so the text is
    // empty.
    std::string entryText() const {
        std::ifstream stream(entry(), std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // Overwrites the entry directly, making the folder first, to act as a desktop's settings tool
    // or an earlier run editing it.
    void writeEntry(const std::string& text) const {
        fs::create_directories(_dir);
        std::ofstream(entry(), std::ios::binary) << text;
    }
    // Gives the first line that starts with "Exec=", without its newline, or an empty string when
    // there is none; rfind from position 0 only tests the prefix.
    std::string execLine() const {
        std::istringstream lines(entryText());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Exec=", 0) == 0) return line;
        }
        return {};
    }

    fs::path _root;
    fs::path _dir;
};

// Switching on from nothing must create the folder and an entry with exactly this text; switching
// off must delete the file.
TEST_F(LinuxAutostartTest, SwitchesOnAndOff) {
    const auto switcher = autostart("/opt/veltrim/veltrim");
    EXPECT_FALSE(switcher->enabled());

    switcher->setEnabled(true);
    EXPECT_TRUE(switcher->enabled());
    EXPECT_EQ(entryText(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Veltrim\n"
              "Exec=\"/opt/veltrim/veltrim\" --background\n"
              "Icon=veltrim\n"
              "X-GNOME-Autostart-enabled=true\n"
              "Terminal=false\n");
    // Nothing but the entry is left in the folder (the file written beside it was renamed).
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1);

    switcher->setEnabled(false);
    EXPECT_FALSE(switcher->enabled());
    EXPECT_FALSE(fs::exists(entry()));
    // Switching off when no entry exists must not throw.
    EXPECT_NO_THROW(switcher->setEnabled(false));
}

// One row: a label for the test name, lines appended to the entry, and what enabled() must then
// report.
struct DesktopCase {
    const char* name;
    const char* lines;  // added to our entry as the desktop's settings would
    bool enabled;
};
// Lets gtest print the label instead of the struct's raw bytes when a case fails.
void PrintTo(const DesktopCase& c, std::ostream* os) {
    *os << c.name;
}

class LinuxDesktopSwitchTest : public LinuxAutostartTest,
                               public ::testing::WithParamInterface<DesktopCase> {};

// Lines are appended to an entry that was switched on here; enabled() must then report what the
// desktop will do, and switching on again must make the entry read as on whatever those lines
// said.
TEST_P(LinuxDesktopSwitchTest, ShowsWhatTheDesktopWillDoAndSwitchingOnHereWins) {
    const auto switcher = autostart("/opt/veltrim/veltrim");
    switcher->setEnabled(true);
    writeEntry(entryText() + GetParam().lines);
    EXPECT_EQ(switcher->enabled(), GetParam().enabled);

    switcher->setEnabled(true);
    EXPECT_TRUE(switcher->enabled());
}

// The rows expect only keys in the [Desktop Entry] group to count, spaces around '=' and the value
// 1 to be read as true, and comment lines to be ignored; the lambda names each instance by its
// label.
INSTANTIATE_TEST_SUITE_P(
    Entries, LinuxDesktopSwitchTest,
    ::testing::Values(DesktopCase{"Hidden", "Hidden=true\n", false},
                      DesktopCase{"HiddenAsNumber", "Hidden = 1\n", false},
                      DesktopCase{"GnomeDisabled", "X-GNOME-Autostart-enabled=false\n", false},
                      DesktopCase{"NotHidden", "Hidden=false\n", true},
                      DesktopCase{"HiddenInAnotherGroup", "[Desktop Action Quit]\nHidden=true\n",
                                  true},
                      DesktopCase{"Comment", "# Hidden=true\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// How the entry stood before a run from a new place: on for another path, on for another path but
// hidden, absent, or on for this same path.
enum class Prior { On, HiddenByTheDesktop, Missing, SameProgram };

struct MovedCase {
    const char* name;
    Prior prior;
    // Whether repair() must replace the entry so that Exec names the new path.
    bool rewritten;
};
void PrintTo(const MovedCase& c, std::ostream* os) {
    *os << c.name;
}

class LinuxMovedProgramTest : public LinuxAutostartTest,
                              public ::testing::WithParamInterface<MovedCase> {};

// The old entry is made by a switcher for the old path; then repair() runs from the new path, and
// only an entry that is on and names another program may be rewritten.
TEST_P(LinuxMovedProgramTest, IsFollowedOnlyWhileTheEntryIsOn) {
    const std::string now = "/home/me/Apps/veltrim";
    const std::string before =
        GetParam().prior == Prior::SameProgram ? now : "/opt/veltrim/veltrim";
    // With no old entry nothing is written, and repair must not create one.
    if (GetParam().prior != Prior::Missing) {
        autostart(before)->setEnabled(true);
        // A mark that a rewrite would drop.
        writeEntry(entryText() +
                   (GetParam().prior == Prior::HiddenByTheDesktop ? "Hidden=true\n" : "# mark\n"));
    }
    // Taken after the mark is added, so the untouched cases compare byte for byte; empty when the
    // entry is absent.
    const std::string earlier = entryText();

    autostart(now)->repair();

    if (GetParam().rewritten) {
        EXPECT_EQ(execLine(), "Exec=\"" + now + "\" --background");
        // After a rewrite the added lines, and any hiding among them, are gone, so the entry reads
        // as on.
        EXPECT_TRUE(autostart(now)->enabled());
    } else if (GetParam().prior == Prior::Missing) {
        EXPECT_FALSE(fs::exists(entry()));
    } else {
        // The text, "# mark" or "Hidden=true" included, must be exactly as before, showing repair
        // left the file alone.
        EXPECT_EQ(entryText(), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, LinuxMovedProgramTest,
                         ::testing::Values(MovedCase{"On", Prior::On, true},
                                           MovedCase{"HiddenByTheDesktop",
                                                     Prior::HiddenByTheDesktop, false},
                                           MovedCase{"Missing", Prior::Missing, false},
                                           MovedCase{"SameProgram", Prior::SameProgram, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path holding characters with special meaning, and the Exec line expected for it.
struct PathCase {
    const char* name;
    const char* path;
    // The line as a desktop must read it: Exec quoting, then the file's own "\\" for a backslash.
    const char* exec;
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class LinuxExecQuotingTest : public LinuxAutostartTest,
                             public ::testing::WithParamInterface<PathCase> {};

// Checks the quoting when writing and that reading it back recovers the same path: repair with
// that path keeps the marked file, while the path with "2" added counts as another program, so the
// entry is rewritten and the mark is gone.
TEST_P(LinuxExecQuotingTest, WritesThePathAsOneArgumentAndReadsItBack) {
    autostart(GetParam().path)->setEnabled(true);
    EXPECT_EQ(execLine(), GetParam().exec);

    // Read back as the same program: repair leaves it alone; another path is rewritten.
    writeEntry(entryText() + "# mark\n");
    autostart(GetParam().path)->repair();
    EXPECT_NE(entryText().find("# mark"), std::string::npos);
    autostart(std::string(GetParam().path) + "2")->repair();
    EXPECT_EQ(entryText().find("# mark"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LinuxExecQuotingTest,
    ::testing::Values(
        PathCase{"Spaces", "/opt/My Apps/veltrim", R"(Exec="/opt/My Apps/veltrim" --background)"},
        PathCase{"Quotes", R"(/opt/say "hi"/veltrim)",
                 R"(Exec="/opt/say \\"hi\\"/veltrim" --background)"},
        PathCase{"Dollar", "/opt/$HOME/veltrim", R"(Exec="/opt/\\$HOME/veltrim" --background)"},
        PathCase{"Percent", "/opt/100%u/veltrim", R"(Exec="/opt/100%%u/veltrim" --background)"},
        PathCase{"Backslash", R"(/opt/a\b/veltrim)", R"(Exec="/opt/a\\\\b/veltrim" --background)"},
        PathCase{"Backtick", "/opt/`id`/veltrim", R"(Exec="/opt/\\`id\\`/veltrim" --background)"},
        PathCase{"Everything", R"(/tmp/a "b" $c %d \e `f`/veltrim)",
                 R"(Exec="/tmp/a \\"b\\" \\$c %%d \\\\e \\`f\\`/veltrim" --background)"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a plain file named config, the folder config/autostart cannot be made; the error must name
// that folder, and afterwards the entry must still read as off.
TEST_F(LinuxAutostartTest, AFolderThatCannotBeCreatedIsAnError) {
    // A file where a folder of the path should be: root cannot write there either.
    std::ofstream(_root / "config") << "a file";
    const auto switcher = autostart("/opt/veltrim/veltrim");
    try {
        switcher->setEnabled(true);
        // Reached only if setEnabled returned without throwing.
        FAIL() << "no error";
    } catch (const AutostartError& error) {
        EXPECT_NE(std::string(error.what()).find(_dir.string()), std::string::npos) << error.what();
    }
    EXPECT_FALSE(switcher->enabled());
}

TEST_F(LinuxAutostartTest, AnEntryThatCannotBeReplacedIsAnErrorAndRepairLeavesIt) {
    autostart("/opt/veltrim/veltrim")->setEnabled(true);
    const std::string earlier = entryText();
    // The file written beside the entry cannot be made: a folder holding something has its name.
    fs::create_directories(_dir / "veltrim.desktop.new");
    std::ofstream(_dir / "veltrim.desktop.new" / "x") << "x";

    const auto moved = autostart("/home/me/veltrim");
    // repair() must not throw on this failure, while setEnabled(true) must throw with the entry's
    // path in the message; in both cases the old entry must stay byte for byte as it was.
    EXPECT_NO_THROW(moved->repair());
    EXPECT_EQ(entryText(), earlier);
    try {
        moved->setEnabled(true);
        FAIL() << "no error";
    } catch (const AutostartError& error) {
        EXPECT_NE(std::string(error.what()).find(entry().string()), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(entryText(), earlier);
}

TEST_F(LinuxAutostartTest, AnEntryThatCannotBeRemovedIsAnError) {
    // A folder with contents at the entry's own path cannot be removed as a file, so switching off
    // must throw.
    fs::create_directories(entry() / "inside");
    EXPECT_THROW(autostart("/opt/veltrim/veltrim")->setEnabled(false), AutostartError);
}

#else  // _WIN32

// Keys of the test's own under HKCU, in place of the system's; removed afterwards.
class WindowsAutostartTest : public ::testing::Test {
protected:
    // A base key per process; a tree left by an earlier run with the same id is deleted first, and
    // the result is ignored because the key is usually absent.
    void SetUp() override {
        _base = L"Software\\VeltrimTest-" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, _base.c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, _base.c_str()); }

    // Cuts each UTF-16 unit to one byte, so it only holds for ASCII, which the base and its
    // suffixes are.
    static std::string narrow(const std::wstring& text) {
        std::string result;
        for (const wchar_t c : text) result += static_cast<char>(c);  // ASCII key paths only
        return result;
    }
    std::wstring runKey() const { return _base + L"\\Run"; }
    std::wstring approvedKey() const { return _base + L"\\StartupApproved\\Run"; }

    // A test may pass its own Run key path; the approved key always stays under the base.
    std::unique_ptr<Autostart> autostart(const std::string& executable,
                                         const std::wstring& runKeyPath = {}) const {
        AutostartOptions options;
        options.executablePath = executable;
        options.windowsRunKey = narrow(runKeyPath.empty() ? runKey() : runKeyPath);
        options.windowsApprovedKey = narrow(approvedKey());
        return makeSystemAutostart(std::move(options));
    }

    struct Value {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    // Reads the value named Veltrim of any type without expanding environment strings; size starts
    // as the buffer's capacity and comes back as the bytes written, so the vector is cut to that.
    // A read that fails, including for a value over 4096 bytes, gives nullopt.
    static std::optional<Value> read(const std::wstring& key) {
        Value value;
        DWORD size = 4096;
        value.data.resize(size);
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Veltrim", RRF_RT_ANY | RRF_NOEXPAND,
                         &value.type, value.data.data(), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        value.data.resize(size);
        return value;
    }
    // The Run value's text, with its terminating zero checked.
    std::optional<std::wstring> runCommand() const {
        const auto value = read(runKey());
        if (!value) return std::nullopt;
        EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
        // The bytes are taken as wchar_t units; a stored REG_SZ includes its terminator, which is
        // checked and then dropped, so 12 bytes give 6 units, the last one zero, leaving a
        // 5-character command.
        std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), value->data.data(), text.size() * sizeof(wchar_t));
        EXPECT_TRUE(!text.empty() && text.back() == L'\0');
        if (!text.empty()) text.pop_back();
        return text;
    }
    static void write(const std::wstring& key, DWORD type, const void* data, DWORD size) {
        HKEY handle = nullptr;
        // On failure the ASSERT returns from this helper only, not from the calling test.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(handle, L"Veltrim", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    void writeRunCommand(const std::wstring& command) const {
        // The size counts the terminating zero, so the stored data ends with one, as runCommand
        // checks.
        write(runKey(), REG_SZ, command.c_str(),
              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    // Task Manager's mark: the state byte, then a time.
    void writeApproved(BYTE state) const {
        // Twelve bytes: the state, three zero bytes, then a fixed nonzero tail; the tail lets a
        // test tell a kept mark from a replaced one.
        const std::vector<BYTE> mark{state, 0,    0,    0,    0x12, 0x34,
                                     0x56,  0x78, 0x9a, 0xbc, 0xde, 0x01};
        write(approvedKey(), REG_BINARY, mark.data(), static_cast<DWORD>(mark.size()));
    }

    std::wstring _base;
};

// The path holds non-ASCII UTF-8 and forward slashes; switching on must write no Task Manager
// mark, and switching off must remove both the Run value and any mark.
TEST_F(WindowsAutostartTest, SwitchesOnAndOff) {
    // UTF-8 in, UTF-16 in the registry; Qt's forward slashes become the system's.
    const auto switcher = autostart("C:/Users/Zo\xc3\xab \xc3\x9cnal/Veltrim/veltrim.exe");
    EXPECT_FALSE(switcher->enabled());

    switcher->setEnabled(true);
    EXPECT_TRUE(switcher->enabled());
    EXPECT_EQ(runCommand(),
              L"\"C:\\Users\\Zo\u00eb \u00dcnal\\Veltrim\\veltrim.exe\" --background");
    EXPECT_FALSE(read(approvedKey()));

    // A mark is planted first so the test can see that switching off removes it as well.
    writeApproved(0x02);
    switcher->setEnabled(false);
    EXPECT_FALSE(switcher->enabled());
    EXPECT_FALSE(runCommand());
    // Task Manager's mark goes with the entry.
    EXPECT_FALSE(read(approvedKey()));
    EXPECT_NO_THROW(switcher->setEnabled(false));
}

struct TaskManagerCase {
    BYTE state;
    bool enabled;
};
void PrintTo(const TaskManagerCase& c, std::ostream* os) {
    *os << "state " << int(c.state);
}

class WindowsTaskManagerTest : public WindowsAutostartTest,
                               public ::testing::WithParamInterface<TaskManagerCase> {};

// With a mark planted after switching on, enabled() must follow the table; switching on again must
// keep an enabled mark as it is, tail included, and replace any other with a 12-byte REG_BINARY
// holding 2 followed by zeros.
TEST_P(WindowsTaskManagerTest, ShowsWhatWindowsWillDoAndSwitchingOnHereWins) {
    const auto switcher = autostart("C:\\Veltrim\\veltrim.exe");
    switcher->setEnabled(true);
    writeApproved(GetParam().state);
    EXPECT_EQ(switcher->enabled(), GetParam().enabled);

    switcher->setEnabled(true);
    EXPECT_TRUE(switcher->enabled());
    const auto mark = read(approvedKey());
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->data.size(), 12u);
    if (GetParam().enabled) {
        // An enabled mark is Task Manager's to keep.
        EXPECT_EQ(mark->data[0], GetParam().state);
        EXPECT_EQ(mark->data[4], 0x12);
    } else {
        EXPECT_EQ(mark->type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(mark->data, std::vector<BYTE>({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Marks, WindowsTaskManagerTest,
                         ::testing::Values(TaskManagerCase{0x02, true}, TaskManagerCase{0x06, true},
                                           TaskManagerCase{0x03, false},
                                           TaskManagerCase{0x07, false}),
                         [](const auto& info) {
                             // The state is printed in decimal, so 0x06 gives the name "State6".
                             return "State" + std::to_string(info.param.state);
                         });

// In the same-program case the old path differs from the new one only in letter case, and the
// entry must not be rewritten.
enum class Prior { On, DisabledInTaskManager, Missing, SameProgramOtherCase };

struct MovedCase {
    const char* name;
    Prior prior;
    bool rewritten;
};
void PrintTo(const MovedCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsMovedProgramTest : public WindowsAutostartTest,
                                public ::testing::WithParamInterface<MovedCase> {};

TEST_P(WindowsMovedProgramTest, IsFollowedOnlyWhileTheEntryIsOn) {
    // The old Run values are written directly, not by a switcher, as an entry left by an install
    // elsewhere would be.
    const std::wstring before = GetParam().prior == Prior::SameProgramOtherCase
                                    ? L"\"C:\\users\\me\\apps\\VELTRIM.EXE\" --background"
                                    : L"\"C:\\Program Files\\Veltrim\\veltrim.exe\" --background";
    if (GetParam().prior != Prior::Missing) writeRunCommand(before);
    // With a mark that switches the entry off, it counts as off, so repair must leave it alone.
    if (GetParam().prior == Prior::DisabledInTaskManager) writeApproved(0x03);

    autostart("C:\\Users\\me\\Apps\\veltrim.exe")->repair();

    if (GetParam().rewritten) {
        EXPECT_EQ(runCommand(), L"\"C:\\Users\\me\\Apps\\veltrim.exe\" --background");
    } else if (GetParam().prior == Prior::Missing) {
        EXPECT_FALSE(runCommand());
    } else {
        EXPECT_EQ(runCommand(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WindowsMovedProgramTest,
    ::testing::Values(MovedCase{"On", Prior::On, true},
                      MovedCase{"DisabledInTaskManager", Prior::DisabledInTaskManager, false},
                      MovedCase{"Missing", Prior::Missing, false},
                      MovedCase{"SameProgramOtherCase", Prior::SameProgramOtherCase, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsAutostartTest, AKeyThatCannotBeWrittenIsAnError) {
    // A lasting key cannot be made under one that lives only until the next start of Windows.
    HKEY volatileKey = nullptr;
    // The test expects that a lasting key cannot be created under this volatile one, so writing
    // the Run key must fail.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (_base + L"\\Volatile").c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    // The Run key path lies under the volatile key and does not exist yet; setEnabled must throw
    // with that path in the message and leave the switcher off.
    const auto switcher = autostart("C:\\Veltrim\\veltrim.exe", _base + L"\\Volatile\\Run");
    try {
        switcher->setEnabled(true);
        FAIL() << "no error";
    } catch (const AutostartError& error) {
        EXPECT_NE(std::string(error.what()).find("Volatile\\Run"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(switcher->enabled());
}

#endif

}  // namespace
}  // namespace veltrim
