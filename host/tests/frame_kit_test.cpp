// The frame kit's record against a real (offscreen) main window, in process.

#include "frame_kit.h"
#include "window_geometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <vector>

namespace veltrim::host {
namespace {

// Pumps events in 20 ms slices for up to 5 s; the final check is returned, so a condition met just
// at the deadline still passes.
bool processEventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

class FrameKitTest : public ::testing::Test {
protected:
    // Every test gets a fresh window, attached to the process-wide kit and opened at 640x480 at
    // (50, 50). The position and size checks below rely on that rectangle.
    void SetUp() override {
        FrameKit::instance().configure(FrameKit::CustomFrame);
        _window = std::make_unique<MainWindow>(true);
        FrameKit::instance().attach(_window.get());
        _window->open(QRect(50, 50, 640, 480), true);
    }

    void TearDown() override {
        // Flushing deferred deletes removes widgets released with deleteLater, such as replaced
        // content, before the next test builds its window.
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The kit is a singleton that outlives each window. Its record follows whichever window is
    // attached, and reports none once that window is gone.
    static const VeltrimFrameKit& kit() { return *FrameKit::instance().record(); }

    std::unique_ptr<MainWindow> _window;
};

// Passed through the void* context of runAfterFirstFrame. order is shared between recorders, so it
// shows the sequence in which they ran.
struct Recorder {
    std::vector<int>* order;
    int id;
    QWidget* window;
    bool visibleWhenRun = false;
};

void recordRun(void* context) {
    auto* recorder = static_cast<Recorder*>(context);
    recorder->visibleWhenRun = recorder->window->isVisible();
    recorder->order->push_back(recorder->id);
}

// Hidden as in the tray or minimised, the window keeps no pixels; shown again, its first frame
// sizes them anew and paints them whole.
TEST_F(FrameKitTest, AHiddenWindowGivesBackItsPixels) {
    auto* label = new QLabel(QStringLiteral("content"));
    kit().setContent(label);
    // Waits until the window is exposed and its backing store matches its size, so the 1x1 check
    // below measures a release and not a store that was never allocated.
    ASSERT_TRUE(processEventsUntil([&] { return _window->windowHandle()->isExposed(); }));
    ASSERT_TRUE(processEventsUntil(
        [&] { return _window->backingStore()->size() == _window->size(); }));

    const struct {
        const char* way;
        std::function<void(QWidget*)> hide;
        std::function<void(QWidget*)> show;
    } ways[] = {
        {"tray", [](QWidget* w) { w->hide(); }, [](QWidget* w) { w->show(); }},
        {"minimised", [](QWidget* w) { w->showMinimized(); }, [](QWidget* w) { w->showNormal(); }},
    };
    for (const auto& way : ways) {
        way.hide(_window.get());
        QCoreApplication::processEvents();
        EXPECT_EQ(_window->backingStore()->size(), QSize(1, 1)) << way.way;

        int paints = 0;
        // Counts paint events reaching the label; returning false lets each event through
        // unchanged.
        struct PaintCounter : QObject {
            int* paints;
            explicit PaintCounter(int* p) : paints(p) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++*paints;
                return false;
            }
        } counter(&paints);
        label->installEventFilter(&counter);
        way.show(_window.get());
        // Requests a repaint, so a paint event reaches the filter once the window is shown.
        label->update();
        EXPECT_TRUE(processEventsUntil([&] {
            return paints > 0 && _window->backingStore()->size() == _window->size();
        })) << way.way;
        // A new counter is made for each way, so the old one is taken off before it goes out of
        // scope.
        label->removeEventFilter(&counter);
    }
}

TEST_F(FrameKitTest, EntriesReachTheAttachedWindow) {
    EXPECT_TRUE(kit().entries->isLoaded());
    EXPECT_EQ(kit().entries->mainWindow(), static_cast<QWidget*>(_window.get()));
    EXPECT_TRUE(_window->windowFlags().testFlag(Qt::FramelessWindowHint));

    // Limits are in 96-DPI (logical) pixels; a value <= 0 lifts the limit in that direction.
    kit().entries->setMinimumSize(300, 200);
    // A 0 height lifts the maximum to QWIDGETSIZE_MAX.
    kit().entries->setMaximumSize(900, 0);
    EXPECT_EQ(_window->minimumSize(), QSize(300, 200));
    EXPECT_EQ(_window->maximumSize(), QSize(900, QWIDGETSIZE_MAX));
    // A negative value lifts the limit just as 0 does.
    kit().entries->setMinimumSize(0, -1);
    EXPECT_EQ(_window->minimumSize(), QSize(0, 0));

    // Sizes given in physical pixels; the offscreen screen has a ratio of 1.
    kit().setSize(700, 500);
    EXPECT_EQ(_window->size(), QSize(700, 500));
    // Only the size changes; the position stays the one from SetUp.
    EXPECT_EQ(_window->pos(), QPoint(50, 50));

    _window.reset();
    EXPECT_FALSE(kit().entries->isLoaded());
    EXPECT_EQ(kit().entries->mainWindow(), nullptr);
    kit().setSize(10, 10);  // no window: nothing happens, nothing crashes
}

TEST_F(FrameKitTest, FirstFrameActionsRunOnceInOrderWithTheWindowShown) {
    std::vector<int> order;
    Recorder first{&order, 1, _window.get()};
    Recorder second{&order, 2, _window.get()};
    kit().runAfterFirstFrame(recordRun, &first);
    kit().runAfterFirstFrame(recordRun, &second);
    // The actions are only queued; nothing has run, since no events were processed yet.
    EXPECT_TRUE(order.empty());  // never before the first frame

    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(_window->firstFrameDrawn());

    // Hidden after the first frame: a later action shows the window again before it runs, on
    // the next turn of the event loop rather than inside the call.
    kit().entries->setAllowShow(0);
    EXPECT_FALSE(_window->isVisible());
    Recorder third{&order, 3, _window.get()};
    kit().runAfterFirstFrame(recordRun, &third);
    // The action has not run inside the call; it waits for the event loop.
    EXPECT_EQ(order.size(), 2u);
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_TRUE(third.visibleWhenRun);
    // One more turn checks that no action runs a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(FrameKitTest, ContentFillsTheWindowAndIsDeletedWhenReplaced) {
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    kit().setContent(first.data());
    // The content is laid out asynchronously, hence the polling for its geometry.
    ASSERT_TRUE(processEventsUntil([&] { return first->geometry() == _window->rect(); }));
    EXPECT_EQ(first->parentWidget(), _window.get());

    QPointer<QLabel> second = new QLabel(QStringLiteral("second"));
    kit().setContent(second.data());
    // The replaced content is deleted later; flushing deferred deletes is what turns the QPointer
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(processEventsUntil([&] { return second->geometry() == _window->rect(); }));

    // nullptr clears the content and deletes the current widget as well.
    kit().setContent(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(_window->content(), nullptr);
}

TEST_F(FrameKitTest, WindowOperationsMaximiseRestoreAndClose) {
    const VeltrimWindowOperations& operations = *kit().windowOperations;
    bool closed = false;
    QObject::connect(_window.get(), &MainWindow::closed, [&] { closed = true; });

    operations.toggleMaximize();
    EXPECT_TRUE(operations.isMaximized());
    operations.toggleMaximize();
    EXPECT_FALSE(operations.isMaximized());
    // 32 is the title bar height, as the host process test also expects.
    EXPECT_EQ(operations.titleBarHeight(), 32);

    operations.close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(_window->isVisible());
}

// At a display scale above 100 % (ctest runs this suite again with QT_SCALE_FACTOR=1.5 on a
// larger screen), the size is physical and the minimum does not enlarge the window until the
// next resize; neither ever exceeds the work area.
TEST_F(FrameKitTest, SizeIsPhysicalAndTheMinimumWaitsForTheNextResize) {
    const qreal ratio = _window->devicePixelRatioF();
    const QRect area = _window->screen()->availableGeometry();
    // At ratio 1 this is 1400x800 bounded by the work area; at 1.5 it is 933x533.
    const QSize sized = physicalToLogical({1400, 800}, ratio).boundedTo(area.size());

    kit().setSize(1400, 800);
    EXPECT_EQ(_window->size(), sized) << "ratio " << ratio;
    EXPECT_TRUE(area.contains(_window->geometry()));

    kit().entries->setMinimumSize(1400, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(_window->size(), sized) << "the minimum must not enlarge the window now";

    // The next resize (here as the end of the user's drag) brings the limit in.
    _window->resize(sized - QSize(10, 10));
    QCoreApplication::processEvents();
    const QSize limit = QSize(1400, 800).boundedTo(area.size());
    EXPECT_EQ(_window->minimumSize(), limit);
    EXPECT_EQ(_window->size(), sized.expandedTo(limit));
    EXPECT_TRUE(area.contains(_window->geometry()));
}

// The kit shows resize cursors as the application's override cursor, so no override means the
// arrow.
Qt::CursorShape cursorAfterMoveTo(QWindow* window, QPoint position) {
    QMouseEvent move(QEvent::MouseMove, position, window->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
}

TEST_F(FrameKitTest, ResizeBandsShowTheirCursorOverTheContentExceptWhenMaximised) {
    kit().setContent(new QLabel(QStringLiteral("content")));
    QWindow* window = _window->windowHandle();
    // The last pixel column inside the window.
    const int right = _window->width() - 1;

    // x 2 is inside the 8-pixel left band; (right-3, 3) is in both the right and top bands, giving
    // a diagonal cursor.
    EXPECT_EQ(cursorAfterMoveTo(window, {2, 100}), Qt::SizeHorCursor);
    EXPECT_EQ(cursorAfterMoveTo(window, {right - 3, 3}), Qt::SizeBDiagCursor);
    EXPECT_EQ(cursorAfterMoveTo(window, {200, 200}), Qt::ArrowCursor);
    // Leaving the bands removes the override cursor entirely rather than setting an arrow.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A fixed size cannot be changed from the edges.
    kit().entries->setMinimumSize(640, 480);
    kit().entries->setMaximumSize(640, 480);
    EXPECT_EQ(cursorAfterMoveTo(window, {2, 100}), Qt::ArrowCursor);
    // Zero lifts both limits again, so the maximised check below is not also a fixed-size case.
    kit().entries->setMinimumSize(0, 0);
    kit().entries->setMaximumSize(0, 0);

    kit().windowOperations->toggleMaximize();
    EXPECT_EQ(cursorAfterMoveTo(window, {2, 100}), Qt::ArrowCursor);
}

}  // namespace
}  // namespace veltrim::host

int main(int argc, char** argv) {
    // Runs headless unless a platform is chosen; QApplication must exist before any widget is
    // made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
