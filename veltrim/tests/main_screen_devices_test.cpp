// The main screen with the stand-in library's demo devices: for now the background and the
// version text of the normal layout.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include "application/app_state.h"
#include "presentation/main_screen.h"
#include "screen_fixture.h"
#include "version_reader.h"

namespace veltrim {
namespace {

TEST(DevicesMainScreenTest, ShowsTheBackgroundAndTheVersionText) {
    testing::startCore(QString());
    VersionReader::registerReader(
        [] { return std::optional<std::string>("2.6.0-beta.0+build.3"); });

    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    EXPECT_EQ(screen.view(), MainScreen::View::devices);
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("normalLayout")), nullptr);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);

    const auto* version = screen.findChild<QLabel*>(QStringLiteral("versionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("v2.6.0-beta.0"));
    EXPECT_EQ(version->palette().color(QPalette::WindowText).rgba(), 0xFF70757Bu);
    const QRect box = version->geometry();
    EXPECT_EQ(box.left(), 16);
    EXPECT_EQ(screen.height() - (box.top() + box.height()), 16);

    const QImage image = screen.grab().toImage();
    EXPECT_EQ(image.pixel(700, 400), 0xFF212427u);

    // Resized, the text keeps its place at the bottom edge.
    screen.resize(1600, 900);
    EXPECT_EQ(900 - version->geometry().bottom() - 1, 16);
}

// Runs last in this program: it empties the state's peripheral list.
TEST(DevicesMainScreenTest, RebuildsWhenTheStateNotifies) {
    testing::startCore(QString());
    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    ASSERT_EQ(screen.view(), MainScreen::View::devices);

    // The devices went away (the list is the state's own object).
    AppState::instance().peripherals()->clear();
    AppState::instance().notifyListeners();
    // The listener only asks for a rebuild; it happens on the next turn of the event loop.
    EXPECT_EQ(screen.view(), MainScreen::View::devices);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.view(), MainScreen::View::empty);
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("normalLayout")), nullptr);
}

}  // namespace
}  // namespace veltrim
