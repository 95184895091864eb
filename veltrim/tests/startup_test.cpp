// Start-up with the device library missing: this program's directory holds no runtime layout.
#include "startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "presentation/shared/title_strip.h"
#include "presentation/shared/window_buttons.h"
#include <memory>

#include "infrastructure/platform/shared_library.h"
#include "presentation/app.h"
#include "presentation/main_screen.h"
#include "qt_scheduler.h"
#include "utils/async/scheduler.h"

namespace veltrim {
namespace {

TEST(StartupTest, MissingLibraryShowsTheErrorTextAndNoDeviceScreen) {
    orrisk::setDefaultScheduler(std::make_shared<QtScheduler>());
    installStackTraceCapture();

    const std::optional<QString> errorText = initializeApplication(true);
    ASSERT_TRUE(errorText.has_value());
    // The executable's directory, the system's separator, then the layout with forward slashes.
    const QString expectedPath =
        QString::fromStdString(orrisk::platform::executableDirectory()) +
        QChar::fromLatin1(orrisk::platform::pathSeparator()) +
        QStringLiteral("data/resources/corvane_lib/") +
        QString::fromStdString(orrisk::platform::sharedLibraryFileName("corvane"));
    EXPECT_TRUE(errorText->startsWith(QStringLiteral("Error:\n"))) << errorText->toStdString();
    EXPECT_TRUE(errorText->contains(expectedPath)) << errorText->toStdString();
    const qsizetype traceAt = errorText->indexOf(QStringLiteral("\n\nStack trace:\n"));
    ASSERT_GT(traceAt, 0);
    // A real trace: frames follow the heading.
    EXPECT_TRUE(errorText->mid(traceAt).contains(QStringLiteral("#1 ")))
        << errorText->toStdString();

    App app(errorText);
    app.resize(1400, 800);
    app.show();
    EXPECT_EQ(app.mainScreen()->view(), MainScreen::View::error);
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("normalLayout")), nullptr);
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);

    const auto* shown = app.findChild<QLabel*>(QStringLiteral("errorText"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), *errorText);
    bool headingShown = false;
    for (const QLabel* label : app.findChildren<QLabel*>()) {
        headingShown |= label->text() == QStringLiteral("! Failed to initialize !");
    }
    EXPECT_TRUE(headingShown);

    // No window chrome in the error state: neither the buttons nor the drag strip.
    EXPECT_EQ(app.findChild<WindowButtons*>(), nullptr);
    EXPECT_EQ(app.findChild<TitleStrip*>(), nullptr);
    // The text can be selected and copied, and scrolls when the window is too small for it.
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    app.resize(400, 120);
    QCoreApplication::processEvents();
    const auto* scroll = app.findChild<QScrollArea*>(QStringLiteral("errorScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace veltrim
