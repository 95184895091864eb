/*
 * Captures the window to a PNG on request: screenshotRequest takes the path from the arguments or
 * the environment, and scheduleScreenshot attaches a watcher that, after the window's first paint
 * and delayMs more, grabs it, writes the file and exits the application.
 */
#include "screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace veltrim::ui {

namespace {

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* window, QString path, int delayMs)
        : QObject(window), _window(window), _path(std::move(path)), _delayMs(delayMs) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first paint schedules the grab; later ones change nothing.
        if (watched == _window && event->type() == QEvent::Paint && !_scheduled) {
            _scheduled = true;
            QTimer::singleShot(_delayMs, this, [this] { grab(); });
        }
        return false;
    }

private:
    void grab() {
        if (!_window) return;
        // Creates any missing directories of the path first.
        QDir().mkpath(QFileInfo(_path).absolutePath());
        const bool saved = _window->grab().save(_path, "PNG");
        if (!saved) std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(_path));
        QCoreApplication::exit(saved ? 0 : 1);
    }

    QPointer<QWidget> _window;
    QString _path;
    int _delayMs;
    bool _scheduled = false;
};

}  // namespace

QString screenshotRequest(const QStringList& args) {
    for (int i = 0; i < args.size(); ++i) {
        // A bare --screenshot as the last argument is skipped, leaving the environment variable.
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) return args[i + 1];
        if (args[i].startsWith(QLatin1String("--screenshot="))) {
            // The text after '=', possibly empty.
            return args[i].mid(static_cast<int>(qstrlen("--screenshot=")));
        }
    }
    return qEnvironmentVariable("VELTRIM_SCREENSHOT");
}

void scheduleScreenshot(QWidget* window, const QString& path, int delayMs) {
    if (!window || path.isEmpty()) return;
    new FirstPaintWatcher(window, path, delayMs);
}

}  // namespace veltrim::ui
