/*
 * Checks the text startupErrorText builds from a caught exception: an "Error:" heading, the
 * message, a stack trace heading, then frames. While installStackTraceCapture is active, an
 * orrisk::Exception carries the trace of the place that threw it. A foreign exception gets the
 * trace of the catch site. Once the capture is cleared with setStackTraceCapture(nullptr), an own
 * exception still gets a non-empty trace. The VersionReader tests check that the shown version
 * stops at the first "+" and that a registered reader runs only once.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "startup.h"
#include "utils/errors.h"
#include "version_reader.h"

// Outside any anonymous namespace: external names show up in the captured trace.
[[gnu::noinline]] void veltrimTestRaiseNotSupported() {
    throw orrisk::Exception("Not supported");
}

// Throws and catches within one frame, so a trace taken at the catch site names this function.
[[gnu::noinline]] QString veltrimTestCatchForeignFailure() {
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        return veltrim::startupErrorText(std::current_exception());
    }
}

namespace veltrim {
namespace {

const QString kHead = QStringLiteral("Error:\n");
const QString kTraceHead = QStringLiteral("\n\nStack trace:\n");

QString traceOf(const QString& text) {
    // Keeps everything after the first trace heading, which is where the frames are.
    return text.mid(text.indexOf(kTraceHead) + kTraceHead.size());
}

TEST(StartupErrorTextTest, OwnErrorsCarryTheTraceOfWhereTheyWereRaised) {
    installStackTraceCapture();
    QString text;
    try {
        veltrimTestRaiseNotSupported();
    } catch (...) {
        text = startupErrorText(std::current_exception());
    }
    // Cleared before the checks, so later tests, such as the fallback case, start without a
    // capture.
    orrisk::setStackTraceCapture(nullptr);

    EXPECT_TRUE(text.startsWith(kHead + "Exception: Not supported" + kTraceHead))
        << text.toStdString();
    // The trace names the throwing function, not only the test that caught the exception.
    EXPECT_TRUE(traceOf(text).contains("veltrimTestRaiseNotSupported")) << text.toStdString();
}

TEST(StartupErrorTextTest, OtherFailuresCarryTheTraceOfTheCatchSite) {
    const QString text = veltrimTestCatchForeignFailure();
    EXPECT_TRUE(text.startsWith(kHead + "disk on fire" + kTraceHead)) << text.toStdString();
    EXPECT_TRUE(traceOf(text).contains("veltrimTestCatchForeignFailure")) << text.toStdString();
}

TEST(StartupErrorTextTest, WithoutACaptureOwnErrorsFallBackToTheCatchSite) {
    orrisk::setStackTraceCapture(nullptr);
    QString text;
    try {
        veltrimTestRaiseNotSupported();
    } catch (...) {
        text = startupErrorText(std::current_exception());
    }
    EXPECT_TRUE(text.startsWith(kHead + "Exception: Not supported" + kTraceHead));
    // Without a capture only the trace's presence is checked, since it comes from the catch site.
    EXPECT_FALSE(traceOf(text).trimmed().isEmpty());
}

TEST(VersionReaderTest, ShowsTheVersionUpToTheFirstPlus) {
    EXPECT_EQ(VersionReader::versionTextFor("2.6.0-beta.0"), "v2.6.0-beta.0");
    EXPECT_EQ(VersionReader::versionTextFor("2.6.0-beta.0+build.7+x"), "v2.6.0-beta.0");
    // A leading "+" leaves an empty version, which is shown as a bare "v".
    EXPECT_EQ(VersionReader::versionTextFor("+meta"), "v");
}

TEST(VersionReaderTest, ReadsOnceAndKeepsTheText) {
    // Static, so the lambda, which captures nothing, can still count its calls.
    static int reads = 0;
    VersionReader::registerReader([]() -> std::optional<std::string> {
        ++reads;
        return std::string("1.2.3+abc");
    });
    EXPECT_EQ(VersionReader::versionText(), QStringLiteral("v1.2.3"));
    EXPECT_EQ(VersionReader::versionText(), QStringLiteral("v1.2.3"));
    // Two reads but one call: the first result is kept and reused.
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace veltrim
