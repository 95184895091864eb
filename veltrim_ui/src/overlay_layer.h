#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace veltrim::ui {

/// A layer over the whole top-level window, raised above everything else in it: the window's
/// overlay. A tap that lands on the layer itself (not on a child that takes it) calls onOutsideTap.
/// It follows the window's size, and can paint a backdrop colour and block input to the window
/// below (for modal popups).
class OverlayLayer : public QWidget {
public:
    /// Creates the layer over the window that `anchor` belongs to, shown and raised.
    explicit OverlayLayer(QWidget* anchor);
    ~OverlayLayer() override;

    void setOnOutsideTap(std::function<void()> onOutsideTap) {
        _onOutsideTap = std::move(onOutsideTap);
    }
    void setBackdrop(const QColor& color);
    /// While set, keyboard, wheel and pointer input meant for the window's other widgets is
    /// dropped, so the screen below does not react.
    void setBlocksInput(bool blocks);

    /// Hides the layer at once and deletes it once control returns to the event loop, so a
    /// child may remove the layer from inside its own event handler. A click sequence that began
    /// while the layer was open (the second click of a double click on a choice, on the backdrop
    /// or on "Save") never reaches what lies beneath: the window's pointer presses and releases
    /// are dropped until the system's double-click interval has passed since the last press and
    /// no button is held.
    void remove();
    bool isRemoved() const { return _removed; }
    /// Whether a key was pressed in the layer while it was open.
    bool keyboardUsed() const { return _keyboardUsed; }

    /// Whether a click sequence that began while a layer of the window was open is still being
    /// kept from the widgets below it (see remove()).
    static bool isGuardingClicks(QWidget* anyWidgetInWindow);

    /// The topmost visible layer of a window, or null.
    static OverlayLayer* topmost(QWidget* anyWidgetInWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// The window changed size; lay out the layer's content again.
    virtual void windowResized() {}

private:
    QColor _backdrop = Qt::transparent;
    bool _blocksInput = false;
    bool _pressed = false;
    bool _removed = false;
    bool _keyboardUsed = false;
    qint64 _lastPressMs = -1;
    QPointF _lastPressAt;
    std::function<void()> _onOutsideTap;
};

}  // namespace veltrim::ui
