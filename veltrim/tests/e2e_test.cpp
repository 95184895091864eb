// End to end: the real `veltrim` executable, started offscreen from the build tree's runtime layout
// with VELTRIM_QUIT_AFTER_FIRST_FRAME=1, against the stand-in library in a temporary store.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/instance_channel.h"

namespace veltrim {
namespace {

using Json = nlohmann::json;

struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_work.isValid()); }

    QString work(const QString& name) const { return _work.filePath(name); }

    ProcessRun start(const QString& runtimeDir, const QStringList& arguments = {},
                     const QString& deviceSet = QString()) {
        QProcess process;
        launch(process, runtimeDir, arguments, deviceSet);
        ProcessRun run;
        run.finished = process.waitForFinished(60000);
        if (!run.finished) process.kill();
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Windows text-mode output ends its lines with CR LF.
        run.out = QString::fromUtf8(process.readAllStandardOutput()).replace("\r\n", "\n");
        run.err = QString::fromUtf8(process.readAllStandardError()).replace("\r\n", "\n");
        return run;
    }

    // Starts the program; with `stay`, it stays open as a user's window does.
    void launch(QProcess& process, const QString& runtimeDir, const QStringList& arguments = {},
                const QString& deviceSet = QString(), bool stay = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (!stay) environment.insert("VELTRIM_QUIT_AFTER_FIRST_FRAME", "1");
        environment.insert("CORVANE_HOME", work("store"));
        environment.insert("CORVANE_LOG", work("requests.jsonl"));
        environment.remove("CORVANE_DEVICES");
        if (!deviceSet.isNull()) {
            QFile file(work("devices.json"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(deviceSet.toUtf8());
            file.close();
            environment.insert("CORVANE_DEVICES", file.fileName());
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(_work.path());
        process.start(QDir(runtimeDir).filePath(QStringLiteral(VELTRIM_TEST_EXECUTABLE)),
                      arguments);
    }

    std::vector<Json> requests() const {
        std::vector<Json> lines;
        QFile log(work("requests.jsonl"));
        if (!log.open(QIODevice::ReadOnly)) return lines;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine().trimmed();
            if (!line.isEmpty()) lines.push_back(Json::parse(line.toStdString()));
        }
        return lines;
    }

    static QString runtime() { return QStringLiteral(VELTRIM_TEST_RUNTIME_DIR); }

private:
    QTemporaryDir _work;
};

std::string describe(const Json& request) {
    return request["export"].get<std::string>() + " " + request["args"].dump();
}

std::string exportOf(const Json& request) {
    return request["export"].get<std::string>();
}

// The command of a request: the first text argument for most exports, the second for the
// device exports that name the device first.
std::string commandOf(const Json& request) {
    const std::string name = exportOf(request);
    const Json& args = request["args"];
    const bool idFirst = name == "MouseRGB" || name == "MouseDPI" || name == "MousePollingRate" ||
                         name == "KeyboardRGB";
    const Json& command = args.at(idFirst ? 1 : 0);
    return command.is_string() ? command.get<std::string>() : std::string();
}

TEST_F(EndToEndTest, WithoutProfilesTheMenuIsHiddenAndMyProfileIsSaved) {
    const ProcessRun run = start(runtime(), {QStringLiteral("--no-profiles")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: screen=devices\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: profiles-menu=hidden\n")) << run.out.toStdString();
    bool saved = false;
    for (const Json& request : requests()) {
        saved |= exportOf(request) == "Profile" && commandOf(request) == "save" &&
                 request["args"].at(2).get<std::string>().find(R"("name":"My Profile")") !=
                     std::string::npos;
    }
    EXPECT_TRUE(saved);
}

TEST_F(EndToEndTest, DemoDevicesStartUpInOrderAndQuitAfterTheirWrites) {
    const ProcessRun run = start(runtime());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: screen=devices")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: profiles-menu=shown\n")) << run.out.toStdString();
    // The version text comes from the executable's product version, up to its first "+".
    const QString version = QStringLiteral(VELTRIM_TEST_VERSION).section('+', 0, 0);
    EXPECT_TRUE(run.out.contains("veltrim: version=v" + version + "\n")) << run.out.toStdString();

    const std::vector<Json> log = requests();
    std::string all;
    for (const Json& request : log) all += describe(request) + "\n";
    ASSERT_FALSE(log.empty());

    // The listing comes first.
    EXPECT_EQ(describe(log[0]), R"(List ["all","false"])") << all;

    // Then, device by device in the listed order, its options ("config") and then its
    // configuration ("get"): the demo set is one mouse, one keyboard, one headset.
    const std::vector<std::vector<std::string>> perDevice = {
        {"MouseRGB config", "MousePollingRate config", "MouseDPI config", "MouseRGB get",
         "MousePollingRate get", "MouseDPI get"},
        {"KeyboardRGB config", "KeyboardRGB get"},
        {"Headset config", "Headset get"},
    };
    std::size_t at = 1;
    for (const auto& device : perDevice) {
        for (const std::string& expected : device) {
            ASSERT_LT(at, log.size()) << all;
            EXPECT_EQ(exportOf(log[at]) + " " + commandOf(log[at]), expected) << all;
            ++at;
        }
    }

    // Then the stored profiles are read and each one is written back.
    ASSERT_LT(at, log.size()) << all;
    EXPECT_EQ(exportOf(log[at]) + " " + commandOf(log[at]), "Profile get") << all;
    ++at;
    std::size_t writtenBack = 0;
    while (at < log.size() && exportOf(log[at]) == "Profile" && commandOf(log[at]) == "save") {
        ++writtenBack;
        ++at;
    }
    EXPECT_GE(writtenBack, 1u) << all;

    // Then the selected profile's writes, 100 ms later: the program waited for them before it
    // quit. The keyboard's lighting is always written in full, so at least that one is there.
    std::size_t deviceWrites = 0;
    bool keyboardWritten = false;
    for (; at < log.size(); ++at) {
        const std::string name = exportOf(log[at]);
        if (name == "Profile") {
            EXPECT_EQ(commandOf(log[at]), "save") << all;
            continue;
        }
        EXPECT_EQ(commandOf(log[at]), "set") << all;
        ++deviceWrites;
        keyboardWritten |= name == "KeyboardRGB";
    }
    EXPECT_GE(deviceWrites, 1u) << all;
    EXPECT_TRUE(keyboardWritten) << all;
}

TEST_F(EndToEndTest, EmptyDeviceSetShowsTheEmptyState) {
    const ProcessRun run = start(runtime(), {}, QStringLiteral("{}"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: screen=empty")) << run.out.toStdString();
    const std::vector<Json> log = requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(describe(log[0]), R"(List ["all","false"])");
    for (const Json& request : log) {
        EXPECT_TRUE(exportOf(request) == "List" || exportOf(request) == "Profile")
            << describe(request);
    }
}

TEST_F(EndToEndTest, MissingLibraryShowsTheErrorText) {
    // A copy of the runtime layout without the device library.
    const QString copy = work("runtime");
    ASSERT_TRUE(QDir().mkpath(copy + "/data"));
    ASSERT_TRUE(QFile::copy(QDir(runtime()).filePath(VELTRIM_TEST_EXECUTABLE),
                            QDir(copy).filePath(VELTRIM_TEST_EXECUTABLE)));
    ASSERT_TRUE(QFile::copy(QDir(runtime()).filePath("data/" VELTRIM_TEST_MODULE),
                            QDir(copy).filePath("data/" VELTRIM_TEST_MODULE)));

    const ProcessRun run = start(copy);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: screen=error")) << run.out.toStdString();
    EXPECT_TRUE(requests().empty());
}

TEST_F(EndToEndTest, RejectedCommandLineEndsWithCodeTwoAndTheUsage) {
    for (const QString& bad : {QStringLiteral("--bogus"), QStringLiteral("--profiles=true")}) {
        const ProcessRun run = start(runtime(), {bad});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << bad.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: veltrim")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(bad.section('=', 0, 0).mid(2))) << run.err.toStdString();
        // Rejected before the start-up proper: the library was never asked anything.
        EXPECT_TRUE(requests().empty());
        EXPECT_FALSE(run.out.contains("screen="));
    }
}

// veltrimctl changes the mouse while the window is open: the window reads the device again (its
// values follow) and writes nothing of its own over the change.
TEST_F(EndToEndTest, TheOpenWindowReadsTheDevicesAgainAfterVeltrimctlsChange) {
    QProcess window;
    launch(window, runtime(), {}, QString(), true);
    qputenv("CORVANE_HOME", work("store").toUtf8());
    const InstanceAddress address = instanceAddress();
    qunsetenv("CORVANE_HOME");
    const auto listening = [&] {
        return sendInstanceMessage(address, "") || window.waitForFinished(50);
    };
    const auto waitFor = [](const std::function<bool()>& condition) {
        QDeadlineTimer deadline(60000);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    };
    ASSERT_TRUE(waitFor(listening));
    ASSERT_EQ(window.state(), QProcess::Running) << window.readAllStandardError().toStdString();
    // The window's start-up (its listing, then the profile's deferred writes) is over.
    ASSERT_TRUE(waitFor([&] {
        const auto lines = requests();
        return std::any_of(lines.begin(), lines.end(),
                           [](const Json& r) { return commandOf(r) == "set"; });
    }));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CORVANE_HOME", work("store"));
    environment.insert("CORVANE_LOG", work("requests.jsonl"));
    environment.remove("CORVANE_DEVICES");
    QProcess veltrimctl;
    veltrimctl.setProcessEnvironment(environment);
    veltrimctl.start(QDir(runtime()).filePath(QStringLiteral(VELTRIMCTL_TEST_EXECUTABLE)),
                     {QStringLiteral("set"), QStringLiteral("mouse"), QStringLiteral("pr=250")});
    ASSERT_TRUE(veltrimctl.waitForFinished(60000));
    ASSERT_EQ(veltrimctl.exitCode(), 0) << veltrimctl.readAllStandardError().toStdString();
    // veltrimctl's set is its last request; it tells the window after it, so what follows is the
    // window's: it lists the devices and reads the mouse's polling rate again.
    const auto all = requests();
    const auto set = std::find_if(all.rbegin(), all.rend(), [](const Json& r) {
        return exportOf(r) == "MousePollingRate" && commandOf(r) == "set" &&
               r["args"].at(2) == "250";
    });
    ASSERT_NE(set, all.rend());
    const std::size_t after = all.rend() - set;
    ASSERT_TRUE(waitFor([&] {
        const auto lines = requests();
        return std::any_of(lines.begin() + after, lines.end(), [](const Json& r) {
            return exportOf(r) == "MousePollingRate" && commandOf(r) == "get";
        });
    })) << "the window never read the mouse again";
    window.kill();
    window.waitForFinished();
    const auto lines = requests();
    for (auto it = lines.begin() + after; it != lines.end(); ++it) {
        EXPECT_NE(commandOf(*it), "set") << describe(*it);
    }
}

TEST_F(EndToEndTest, PlainArgumentsAndTheFlagStartNormally) {
    const ProcessRun run =
        start(runtime(), {QStringLiteral("--no-profiles"), QStringLiteral("notes.txt")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("veltrim: screen=devices")) << run.out.toStdString();
}

}  // namespace
}  // namespace veltrim
