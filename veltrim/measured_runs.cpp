/*
 * Runs the self-ending benchmark sequences, each step paced by drawn frames. NextFrame watches for
 * one paint of a widget and queues its action until that paint has been handled. whenFadeEnded
 * polls until the device area stops cross-fading and then waits for such a frame. visitDevices and
 * hideAndShow chain these steps. Each helper is a child of the widget or screen it watches, so it
 * goes with that widget if its run never ends.
 */
#include "measured_runs.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "application/app_state.h"
#include "image_gate.h"
#include "platform/process_memory.h"
#include "presentation/device_area.h"
#include "presentation/main_screen.h"

namespace veltrim::measured_runs {

namespace {

// Waits for one paint of the widget, then runs the action once that frame is flushed.
class NextFrame : public QObject {
public:
    // As a child of the widget, the filter is deleted with it if no paint ever comes.
    NextFrame(QWidget* widget, std::function<void()> action)
        : QObject(widget), _action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // _seen keeps a paint that reaches the filter before its removal from starting the action
        // a second time.
        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            watched->removeEventFilter(this);
            // Queued rather than run here, so the action comes after the paint event has been
            // handled, that is, once the frame is drawn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Moved out first, so the action no longer depends on this object, which
                    // deleteLater removes at the event loop.
                    auto action = std::move(_action);
                    deleteLater();
                    action();
                },
                Qt::QueuedConnection);
        }
        // The filter only watches: the paint still reaches the widget.
        return false;
    }

private:
    std::function<void()> _action;
    bool _seen = false;
};

void report(const char* name, const QString& value) {
    // Flushed at once, so the line is written even when the process ends right after it.
    std::printf("veltrim: %s=%s\n", name, qUtf8Printable(value));
    std::fflush(stdout);
}

// Polls until the device area's cross-fade is over, then waits for a frame.
void whenFadeEnded(MainScreen* screen, std::function<void()> action) {
    auto* poll = new QTimer(screen);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, screen, [screen, poll, action = std::move(action)] {
        // A screen with no device area counts as not fading.
        if (screen->deviceArea() != nullptr && screen->deviceArea()->isFading()) return;
        poll->deleteLater();
        // Forces a paint, without which afterNextFrame could wait forever on a screen that has
        // nothing new to draw.
        screen->update();
        afterNextFrame(screen, action);
    });
    poll->start();
}

}  // namespace

void afterNextFrame(QWidget* widget, std::function<void()> action) {
    new NextFrame(widget, std::move(action));
}

void visitDevices(MainScreen* screen, std::function<void()> done) {
    AppState& state = AppState::instance();
    // With no selection (a negative index) the tour starts at 0.
    const std::size_t first =
        static_cast<std::size_t>(std::max<std::int64_t>(0, state.selectedPeripheralIndex()));
    auto kinds = std::make_shared<std::set<int>>();
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    // The function holds itself weakly; each pending step holds it strongly.
    *next = [screen, first, kinds, self = std::weak_ptr(next),
             done = std::move(done)](std::size_t step) {
        const auto& peripherals = AppState::instance().peripherals();
        // Recorded before the end check, so the page reached by the last step counts too.
        if (screen->deviceArea() && screen->deviceArea()->kind()) {
            kinds->insert(static_cast<int>(*screen->deviceArea()->kind()));
        }
        if (!peripherals || step >= peripherals->size()) {
            report("visited", QString::number(kinds->size()));
            done();
            return;
        }
        // Step 0 measures the device already selected. Step k selects (first + k) mod size: with
        // first 2 and three devices, steps 1 and 2 select 0 and 1, and step 3 reports.
        if (step > 0) {
            AppState::instance().setSelectedPeripheral(
                *peripherals->at((first + step) % peripherals->size()));
        }
        whenFadeEnded(screen, [next = self.lock(), step] { (*next)(step + 1); });
    };
    (*next)(0);
}

void hideAndShow(MainScreen* screen, int seconds, std::function<void(bool)> setShown,
                 std::function<void()> done) {
    setShown(false);
    QTimer::singleShot(seconds * 1000, screen, [screen, setShown, done = std::move(done)] {
        const auto resident = platform::residentBytes();
        report("hidden-resident-kib",
               resident ? QString::number(*resident / 1024) : QStringLiteral("-"));
        // Shared, since both nested callbacks read the same start time.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        // Registered before the window is shown, so the paint that showing causes is the one
        // caught.
        afterNextFrame(screen, [screen, clock, done] {
            const QString frame = QString::number(clock->nsecsElapsed() / 1000);
            report("show-to-frame-us", frame);
            if (ImageGate::instance().isOpen()) {
                // Nothing was held back: that frame had the images.
                report("show-to-images-us", frame);
                done();
                return;
            }
            // The images come with the frame after the gate opens.
            ImageGate::instance().whenOpen(screen, [screen, clock, done] {
                afterNextFrame(screen, [clock, done] {
                    report("show-to-images-us", QString::number(clock->nsecsElapsed() / 1000));
                    done();
                });
            });
        });
        setShown(true);
    });
}

}  // namespace veltrim::measured_runs
