// Starts the real `veltrim` executable, offscreen, from a temporary copy of the runtime layout
// (<dir>/veltrim, <dir>/data/<module>) with a fake application module.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_kit_lookup.h"
#include "infrastructure/platform/shared_library.h"
#include "platform/instance_channel.h"
#include "product_version.h"

namespace {

struct RunResult {
    int exitCode = -1;
    bool crashed = false;
    std::string errorOutput;
    std::multimap<std::string, std::string> log;
    std::vector<std::string> arguments;

    std::string value(const std::string& key) const {
        auto it = log.find(key);
        return it == log.end() ? "<absent>" : it->second;
    }
};

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _exe = _dir.filePath(QFileInfo(QStringLiteral(VELTRIM_EXE_PATH)).fileName());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRIM_EXE_PATH), _exe));
        ASSERT_TRUE(QDir(_dir.path()).mkpath(QStringLiteral("data")));
    }

    void installModule(const char* builtModule) {
        const QString target =
            _dir.filePath(QStringLiteral("data/") +
                          QString::fromStdString(orrisk::platform::sharedLibraryFileName("app")));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(builtModule), target));
    }

    RunResult run(const QStringList& arguments,
                  const std::map<QString, QString>& extraEnvironment = {}) {
        QProcess process;
        start(process, arguments, extraEnvironment);
        return finish(process, QFileInfo(logPath(extraEnvironment)).fileName());
    }

    void start(QProcess& process, const QStringList& arguments,
               const std::map<QString, QString>& extraEnvironment = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A screen larger than the window: the window never opens larger than its work area, and
        // the offscreen platform's own screen is 800 x 800.
        const QString screens = _dir.filePath(QStringLiteral("screens.json"));
        QFile config(screens);
        // Written once: starts that run side by side read it meanwhile.
        if (!config.exists() && config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens":[{"name":"test","x":0,"y":0,"width":1920,"height":1080,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            config.close();
        }
        // Relative to the working directory below: the platform's arguments are separated by
        // colons, so a Windows path ("C:/...") cannot be given.
        const QString workingDirectory = QDir::tempPath();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") +
                               QDir(workingDirectory).relativeFilePath(screens));
        const QString logPath = this->logPath(extraEnvironment);
        QFile::remove(logPath);
        environment.insert(QStringLiteral("VELTRIM_FAKE_APP_LOG"), logPath);
        // The one-window check keys on the configuration folder: each test has its own.
        environment.insert(QStringLiteral("VELTRIM_CONFIG_DIR"), configDirectory());
        // Qt logs to the debugger on Windows unless told otherwise.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("veltrim.instance.info=true"));
        for (const auto& [key, value] : extraEnvironment) environment.insert(key, value);
        process.setProcessEnvironment(environment);
        // Another working directory than the executable's: the module is found from the
        // executable, never from the current directory.
        process.setWorkingDirectory(workingDirectory);
        process.start(_exe, arguments);
    }

    // The fake module's log: its own file for a run given VELTRIM_FAKE_APP_LOG_NAME.
    QString logPath(const std::map<QString, QString>& extraEnvironment) const {
        const auto name = extraEnvironment.find(QStringLiteral("VELTRIM_FAKE_APP_LOG_NAME"));
        return _dir.filePath(name != extraEnvironment.end() ? name->second
                                                            : QStringLiteral("fake_app.log"));
    }

    QString configDirectory() const { return _dir.filePath(QStringLiteral("config")); }

    RunResult finish(QProcess& process, const QString& logName = QStringLiteral("fake_app.log")) {
        const QString logPath = _dir.filePath(logName);
        RunResult result;
        // (false at once for a process that has already ended)
        if (!process.waitForFinished(60000) && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "veltrim did not end within 60 s";
        }
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
        result.errorOutput = process.readAllStandardError().toStdString();

        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                const int split = line.indexOf('=');
                if (split < 0) continue;
                std::string key = line.left(split).toStdString();
                std::string value = line.mid(split + 1).toStdString();
                if (key == "arg") result.arguments.push_back(value);
                result.log.emplace(std::move(key), std::move(value));
            }
        }
        return result;
    }

    QTemporaryDir _dir;
    QString _exe;
};

TEST_F(HostProcessTest, RunsTheModuleInItsWindowAndEndsWithZeroWhenTheWindowCloses) {
    installModule(FAKE_APP_PATH);
    const QStringList arguments = {QStringLiteral("--no-profiles"),
                                   QStringLiteral("plain file.txt"), QString::fromUtf8("Grüße-✓"),
                                   QString()};

    const RunResult result = run(arguments);

    EXPECT_FALSE(result.crashed) << result.errorOutput;
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // Without the program path, in order, UTF-8, the empty one included.
    EXPECT_EQ(result.value("argc"), "4");
    EXPECT_EQ(result.arguments,
              (std::vector<std::string>{"--no-profiles", "plain file.txt", "Grüße-✓", ""}));
    EXPECT_EQ(result.value("version"), "2.6.0-beta.0");
    EXPECT_EQ(result.value("kit_loaded"), "1");
    EXPECT_EQ(result.value("dpi_aware"), "1");
    EXPECT_EQ(result.value("window_title"), "Veltrim");
    EXPECT_EQ(result.value("frameless"), "1");
    EXPECT_EQ(result.value("window_visible"), "1");
    EXPECT_EQ(result.value("title_bar_height"), "32");
    EXPECT_EQ(result.value("content_parent_is_window"), "1");
    // The first-frame action ran, with the window shown, and could size the window.
    EXPECT_EQ(result.value("first_frame_visible"), "1");
    EXPECT_EQ(result.value("physical_size"), "1400x800");
    EXPECT_EQ(result.value("minimum_size"), "1400x800");
    EXPECT_EQ(result.value("maximized"), "0");
}

// Polls until `condition` holds, for a generous while on a busy machine.
bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QThread::msleep(20);
    }
    return true;
}

// One window per user and configuration folder. The running window hears the later starts (a
// background one asks nothing), passes "reload" on to the module and ignores anything else.
TEST_F(HostProcessTest, ALaterStartHandsItsRequestToTheRunningWindowAndEndsWithZero) {
    installModule(FAKE_APP_PATH);
    qputenv("VELTRIM_CONFIG_DIR", configDirectory().toUtf8());
    const veltrim::InstanceAddress address = veltrim::instanceAddress();
    QProcess first;
    start(first, {},
          {{QStringLiteral("VELTRIM_FAKE_APP_STAY_OPEN"), QStringLiteral("1")},
           {QStringLiteral("VELTRIM_FAKE_APP_CLOSE_ON_RELOAD"), QStringLiteral("1")}});
    // An empty line is a probe that asks nothing.
    ASSERT_TRUE(waitUntil([&] { return veltrim::sendInstanceMessage(address, ""); }))
        << "the first window never listened";

    for (const QStringList& arguments : {QStringList{QStringLiteral("--background")},
                                         QStringList{QStringLiteral("--no-profiles")}}) {
        const RunResult later =
            run(arguments,
                {{QStringLiteral("VELTRIM_FAKE_APP_LOG_NAME"), QStringLiteral("later.log")}});
        EXPECT_FALSE(later.crashed) << later.errorOutput;
        EXPECT_EQ(later.exitCode, 0) << later.errorOutput;
        EXPECT_EQ(later.value("argc"), "<absent>") << "a later start loads no module";
    }
    ASSERT_TRUE(veltrim::sendInstanceMessage(address, "bogus\x01"));
    ASSERT_TRUE(veltrim::sendInstanceMessage(address, veltrim::kReloadMessage));

    const RunResult result = finish(first);
    qunsetenv("VELTRIM_CONFIG_DIR");
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const std::string& log = result.errorOutput;
    EXPECT_EQ(log.find("received \"show\""), log.rfind("received \"show\"")) << log;
    EXPECT_NE(log.find("received \"show\""), std::string::npos)
        << "only the plain start asks to be shown: " << log;
    EXPECT_NE(log.find("ignored a message on the instance socket: \"bogus\\x01\""),
              std::string::npos)
        << log;
    // The host shows the window itself; the module hears only the reload.
    EXPECT_EQ(result.log.count("message"), 1u);
    EXPECT_EQ(result.value("message"), "reload");
}

// Twenty starts at once (a double click that repeats, an autostart beside a click): one window
// runs, every other start ends with 0.
TEST_F(HostProcessTest, TwentyStartsAtOnceLeaveOneWindow) {
    installModule(FAKE_APP_PATH);
    qputenv("VELTRIM_CONFIG_DIR", configDirectory().toUtf8());
    const veltrim::InstanceAddress address = veltrim::instanceAddress();
    qunsetenv("VELTRIM_CONFIG_DIR");
    constexpr int kStarts = 20;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        start(
            *starts.back(), {},
            {{QStringLiteral("VELTRIM_FAKE_APP_STAY_OPEN"), QStringLiteral("1")},
             {QStringLiteral("VELTRIM_FAKE_APP_CLOSE_ON_RELOAD"), QStringLiteral("1")},
             {QStringLiteral("VELTRIM_FAKE_APP_LOG_NAME"), QStringLiteral("start%1.log").arg(i)}});
    }
    // The window's own "reload" ends it; every start has ended then.
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& p) {
                   return p->state() == QProcess::NotRunning || p->waitForFinished(0);
               }) == kStarts - 1;
    })) << "the later starts did not end";
    ASSERT_TRUE(veltrim::sendInstanceMessage(address, veltrim::kReloadMessage));
    int windows = 0;
    for (int i = 0; i < kStarts; ++i) {
        const RunResult result = finish(*starts[i], QStringLiteral("start%1.log").arg(i));
        EXPECT_EQ(result.exitCode, 0) << i << ": " << result.errorOutput;
        if (result.value("kit_loaded") == "1") ++windows;
    }
    EXPECT_EQ(windows, 1);
}

// The system releases a killed window's lock; its socket is replaced.
TEST_F(HostProcessTest, AKilledWindowDoesNotBlockTheNextStart) {
    installModule(FAKE_APP_PATH);
    qputenv("VELTRIM_CONFIG_DIR", configDirectory().toUtf8());
    const veltrim::InstanceAddress address = veltrim::instanceAddress();
    qunsetenv("VELTRIM_CONFIG_DIR");
    QProcess first;
    start(first, {}, {{QStringLiteral("VELTRIM_FAKE_APP_STAY_OPEN"), QStringLiteral("1")}});
    ASSERT_TRUE(waitUntil([&] { return veltrim::sendInstanceMessage(address, ""); }));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));

    const RunResult next = run({});
    EXPECT_EQ(next.exitCode, 0) << next.errorOutput;
    EXPECT_EQ(next.value("first_frame_visible"), "1") << next.errorOutput;
}

// The module may keep the program going at a close (hidden to the notification area); the kit's
// quit then ends it past the handler. Without a notification area, --background shows the window.
TEST_F(HostProcessTest, TheModuleDecidesTheCloseAndQuitEndsTheProgram) {
    installModule(FAKE_APP_PATH);
    const RunResult result =
        run({QStringLiteral("--background")},
            {{QStringLiteral("VELTRIM_FAKE_APP_HIDE_ON_CLOSE"), QStringLiteral("1")}});
    EXPECT_FALSE(result.crashed) << result.errorOutput;
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.value("close_taken"), "1");
    EXPECT_EQ(result.value("window_visible"), "1") << "the offscreen platform has no tray";
}

TEST_F(HostProcessTest, ModuleResultOtherThanZeroBecomesTheExitCode) {
    installModule(FAKE_APP_PATH);

    const RunResult result =
        run({QStringLiteral("--profiles=true")},
            {{QStringLiteral("VELTRIM_FAKE_APP_RESULT"), QStringLiteral("2")}});

    EXPECT_FALSE(result.crashed) << result.errorOutput;
    EXPECT_EQ(result.exitCode, 2) << result.errorOutput;
    EXPECT_EQ(result.arguments, std::vector<std::string>{"--profiles=true"});
    // The window closed before any frame: the first-frame action never ran.
    EXPECT_EQ(result.value("first_frame_visible"), "<absent>");
}

TEST_F(HostProcessTest, MissingModuleEndsWithOne) {
    const RunResult result = run({});

    EXPECT_FALSE(result.crashed) << result.errorOutput;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errorOutput.find(orrisk::platform::sharedLibraryFileName("app")),
              std::string::npos)
        << result.errorOutput;
}

TEST_F(HostProcessTest, ModuleWithoutEntryEndsWithOne) {
    installModule(FAKE_APP_WITHOUT_ENTRY_PATH);

    const RunResult result = run({});

    EXPECT_FALSE(result.crashed) << result.errorOutput;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errorOutput.find("veltrim_app_main"), std::string::npos) << result.errorOutput;
}

// The lookups of the module's side, in a program that is not the host.
TEST(HostApiLookupTest, FindsNothingInAnExecutableWithoutTheExports) {
    EXPECT_EQ(veltrim::host::findFrameKit(), nullptr);
#ifndef _WIN32
    EXPECT_EQ(veltrim::host::readProductVersion(), std::nullopt);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
