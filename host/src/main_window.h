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

    // Resizes to `physical` device pixels on the window's current screen, keeping the position.
    void resizePhysical(QSize physical);

    void startMove();
    void toggleMaximize();

    // Runs `action` once the window has drawn its first frame (on the next event-loop turn when
    // that already happened). Actions run once each, in registration order.
    void runAfterFirstFrame(std::function<void()> action);
    bool firstFrameDrawn() const { return _firstFrameDrawn; }

signals:
    // The window was closed; the host ends its event loop.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool canResizeFromEdges() const;
    void showEdgeCursor(Qt::Edges edges);
    void onFirstFrame();

    QVBoxLayout* _layout;
    QPointer<QWidget> _content;
    bool _firstFrameDrawn = false;
    bool _firstFrameQueued = false;
    std::vector<std::function<void()>> _afterFirstFrame;
    bool _edgeCursorShown = false;
};

}  // namespace veltrim::host
