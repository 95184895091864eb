#include "main_window.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "window_geometry.h"

namespace veltrim::host {

namespace {

// The window's colours until the application draws its own (the screens' background and text).
constexpr QRgb kBackground = 0xFF212427;
constexpr QRgb kText = 0xFFFFFFFF;

}  // namespace

MainWindow::MainWindow(bool customFrame) : QWidget(nullptr), _layout(new QVBoxLayout(this)) {
    if (customFrame) setWindowFlag(Qt::FramelessWindowHint);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kText));
    setPalette(palette);
    setAutoFillBackground(true);
}

MainWindow::~MainWindow() {
    if (_edgeCursorShown) QGuiApplication::restoreOverrideCursor();
}

void MainWindow::open(const QRect& geometry, bool visible) {
    setGeometry(geometry);
    create();
    // Mouse events reach the QWindow before any child widget, so the resize bands work over the
    // application's content too; expose events tell when the first frame is drawn.
    windowHandle()->installEventFilter(this);
    if (visible) show();
}

void MainWindow::setContent(QWidget* content) {
    if (content == _content) return;
    if (_content) {
        _layout->removeWidget(_content);
        _content->hide();
        // Later, not now: the old content may be the caller of this very function.
        _content->deleteLater();
    }
    _content = content;
    if (content != nullptr) {
        _layout->addWidget(content);
        content->show();
        content->setFocus();
    }
}

QRect MainWindow::workArea() const {
    const QScreen* screen = this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void MainWindow::resizePhysical(QSize physical) {
    QRect target(pos(), physicalToLogical(physical, devicePixelRatioF()));
    if (const QRect area = workArea(); area.isValid()) target = fittedInWorkArea(area, target);
    _resizingProgrammatically = true;
    if (target.topLeft() != pos()) move(target.topLeft());
    resize(target.size());
    _resizingProgrammatically = false;
}

void MainWindow::setMinimumSizeFromNextResize(QSize minimum) {
    _pendingMinimum = minimum;
    _hasPendingMinimum = true;
    // A limit that the window already meets changes nothing now: it may take effect at once.
    if (size().expandedTo(minimum) == size()) applyPendingMinimum();
}

void MainWindow::applyPendingMinimum() {
    if (!_hasPendingMinimum) return;
    _hasPendingMinimum = false;
    QSize minimum = _pendingMinimum;
    if (const QRect area = workArea(); area.isValid()) minimum = minimum.boundedTo(area.size());
    setMinimumSize(minimum);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window system resized the window (the user, maximise or restore): the limit holds from
    // now on. Deferred: changing the limit inside the resize would resize again at once.
    if (_hasPendingMinimum && !_resizingProgrammatically) {
        QMetaObject::invokeMethod(this, &MainWindow::applyPendingMinimum, Qt::QueuedConnection);
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window gets a spontaneous hide too. The backing store holds the window's
    // pixels (4 MiB at 1400 x 800, four times that at 200 %); shrunk to one pixel while nothing
    // shows, it is sized anew and repainted whole by the first frame after showing.
    QBackingStore* store = backingStore();
    if (store != nullptr && store->size() != QSize(1, 1)) store->resize(QSize(1, 1));
}

void MainWindow::startMove() {
    if (windowHandle() != nullptr) windowHandle()->startSystemMove();
}

void MainWindow::toggleMaximize() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void MainWindow::runAfterFirstFrame(std::function<void()> action) {
    if (!_firstFrameDrawn) {
        _afterFirstFrame.push_back(std::move(action));
        return;
    }
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void MainWindow::onFirstFrame() {
    _firstFrameDrawn = true;
    auto actions = std::move(_afterFirstFrame);
    _afterFirstFrame.clear();
    for (auto& action : actions) action();
}

bool MainWindow::canResizeFromEdges() const {
    if (isMaximized() || isFullScreen() || isMinimized()) return false;
    return minimumSize() != maximumSize();
}

void MainWindow::showEdgeCursor(Qt::Edges edges) {
    // An override cursor, because the widgets under the pointer set their own window cursor.
    if (edges) {
        const QCursor cursor(cursorForEdges(edges));
        if (_edgeCursorShown) {
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            _edgeCursorShown = true;
        }
    } else if (_edgeCursorShown) {
        QGuiApplication::restoreOverrideCursor();
        _edgeCursorShown = false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    QWindow* window = windowHandle();
    if (watched != window || window == nullptr) return QWidget::eventFilter(watched, event);

    switch (event->type()) {
        case QEvent::Expose:
            // The expose is handled (painted and flushed) right after this filter returns; the
            // queued call runs once the frame is on screen.
            if (!_firstFrameDrawn && !_firstFrameQueued && window->isExposed()) {
                _firstFrameQueued = true;
                QMetaObject::invokeMethod(this, &MainWindow::onFirstFrame, Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::NoButton) {
                showEdgeCursor(canResizeFromEdges() ? resizeEdgesAt(mouse->position().toPoint(),
                                                                    window->size(), kResizeMargin)
                                                    : Qt::Edges());
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !canResizeFromEdges()) break;
            const Qt::Edges edges =
                resizeEdgesAt(mouse->position().toPoint(), window->size(), kResizeMargin);
            // The user starts resizing: a deferred minimum size holds from here on.
            if (edges) applyPendingMinimum();
            // Swallow the press only when the window system took over the resize.
            if (edges && window->startSystemResize(edges)) {
                showEdgeCursor({});
                return true;
            }
            break;
        }
        case QEvent::Leave:
            showEdgeCursor({});
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!_quitting && _closeHandler && _closeHandler()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void MainWindow::quit() {
    // On the next turn of the event loop: called from the close handler itself (a close that
    // quits), a close now would be swallowed by the close under way.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _quitting = true;
            close();
            _quitting = false;
        },
        Qt::QueuedConnection);
}

void MainWindow::activate() {
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace veltrim::host
