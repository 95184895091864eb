#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace veltrim::host {

// The host's top-level window: frameless when the frame kit draws a custom frame, resizable from
// its edges, holding the application module's content widget in its client area.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(bool customFrame);
    ~MainWindow() override;

    // Sets the geometry (logical pixels), creates the native window and shows it when `visible`.
    void open(const QRect& geometry, bool visible);

    // The window takes ownership of `content` and deletes what it replaces; nullptr clears.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

    // Resizes to `physical` device pixels on the window's current screen, keeping the position
    // unless that would take the window out of the screen's work area; never larger than it.
    void resizePhysical(QSize physical);

    // The minimum size (logical pixels) as Windows applies one: from the next resize on, never
    // by enlarging the window now. It is bounded by the work area of the window's screen, so
    // that at a large display scale the window still fits. An empty size removes the limit.
    void setMinimumSizeFromNextResize(QSize minimum);
    QSize pendingMinimumSize() const { return _pendingMinimum; }

    void startMove();
    void toggleMaximize();

    // Runs `action` once the window has drawn its first frame (on the next event-loop turn when
    // that already happened). Actions run once each, in registration order.
    void runAfterFirstFrame(std::function<void()> action);
    bool firstFrameDrawn() const { return _firstFrameDrawn; }

    // Asked at every close: true when it took care of it (hid the window), false to close.
    void setCloseHandler(std::function<bool()> handler) { _closeHandler = std::move(handler); }
    // Closes without asking the handler: the program ends.
    void quit();  // queued: safe from the close handler itself
    // Shown, restored when minimised, raised and activated.
    void activate();

signals:
    // The window was closed; the host ends its event loop.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Hidden (the tray) or minimised, nothing is on screen: the window's pixels are given back.
    void hideEvent(QHideEvent* event) override;

private:
    bool canResizeFromEdges() const;
    void showEdgeCursor(Qt::Edges edges);
    void onFirstFrame();
    QRect workArea() const;
    void applyPendingMinimum();

    QVBoxLayout* _layout;
    QPointer<QWidget> _content;
    bool _firstFrameDrawn = false;
    bool _firstFrameQueued = false;
    std::vector<std::function<void()>> _afterFirstFrame;
    bool _edgeCursorShown = false;
    QSize _pendingMinimum;
    bool _hasPendingMinimum = false;
    bool _resizingProgrammatically = false;
    std::function<bool()> _closeHandler;
    bool _quitting = false;
};

}  // namespace veltrim::host
