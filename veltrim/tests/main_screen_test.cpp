// The main screen with no device connected: the empty state and its refresh.
#include "presentation/main_screen.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>

#include "presentation/shared/button.h"
#include "presentation/shared/spinner.h"
#include "screen_fixture.h"

namespace veltrim {
namespace {

// SetUp passes "{}", a non-empty document, so it is written as the device-set file; because
// startCore acts once per process, both tests share that core.
class EmptyMainScreenTest : public ::testing::Test {
protected:
    void SetUp() override { testing::startCore(QStringLiteral("{}")); }
};

TEST_F(EmptyMainScreenTest, ShowsNoDevicesAndTheRefreshButton) {
    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    EXPECT_EQ(screen.view(), MainScreen::View::empty);

    QStringList texts;
    // Collecting every QLabel and comparing the whole list checks that the empty state shows
    // exactly one label.
    for (const QLabel* label : screen.findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, QStringList{QStringLiteral("No devices :(")});

    const auto* button = screen.findChild<Button*>(QStringLiteral("refreshButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Refresh"));
    // No child named "normalLayout" means the empty view builds none of the device layout.
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("normalLayout")), nullptr);
}

TEST_F(EmptyMainScreenTest, RefreshShowsTheSpinnerFor240MsThenStartsAReload) {
    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    auto* button = screen.findChild<Button*>(QStringLiteral("refreshButton"));
    auto* spinner = screen.findChild<Spinner*>(QStringLiteral("refreshSpinner"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    // The request log accumulates for the whole process, so counts are compared against this
    // baseline.
    const int listingsBefore = testing::countRequests(QStringLiteral("List"));

    // Started before the click, so the measured time cannot be shorter than the screen's own wait.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(screen.isRefreshing());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(button->isVisible());
    EXPECT_NE(spinner->color(), QColor::fromRgba(0xFFED2738))
        << "the empty state's spinner is neutral";
    EXPECT_EQ(spinner->strokeWidth(), 4.0);
    // The reload waits for the end of the pause.
    EXPECT_EQ(testing::countRequests(QStringLiteral("List")), listingsBefore);

    // Polls in 20 ms slices with a 5 s cap, so a refresh that never ends fails rather than hangs.
    while (screen.isRefreshing() && clock.elapsed() < 5000) {
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_GE(clock.elapsed(), MainScreen::kRefreshWaitMs);
    EXPECT_FALSE(screen.isRefreshing());
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(spinner->isVisible());
    // The full reload started (a new listing) and the screen stays empty: still no device.
    EXPECT_EQ(testing::countRequests(QStringLiteral("List")), listingsBefore + 1);
    // Gives the started reload time to deliver its listing before checking that the view is still
    // empty.
    QTest::qWait(50);
    EXPECT_EQ(screen.view(), MainScreen::View::empty);
}

}  // namespace
}  // namespace veltrim
