// A bare Qt Widgets window of the program's first size that quits after its first frame: the
// baseline against which the program's start-up time and memory are measured. With `--text` it
// also shows one line of text, which shows what the font system alone costs.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>

namespace {

// The first frame is on screen once the first expose has been handled (painted and flushed);
// the queued quit runs right after that, as the program's after-first-frame action does.
class FirstFrameQuit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !_queued) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                _queued = true;
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _queued = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1280, 720);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        new QLabel(QStringLiteral("No devices :("), &window);
    }
    window.winId();  // creates the native window, so its QWindow exists before the first expose
    FirstFrameQuit quitter;
    window.windowHandle()->installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
