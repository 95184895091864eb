#pragma once

#include <QPointF>
#include <QWidget>
#include <optional>

class QMouseEvent;

namespace veltrim {

// The title strip: a drag moves the window, a double click maximises or restores it. The move
// starts once a left-button press has travelled the platform's drag distance: started at the
// press, the window system's move would swallow the second click of a double click.
class TitleStrip : public QWidget {
    Q_OBJECT

public:
    explicit TitleStrip(QWidget* parent = nullptr);

    // What the strip does with a mouse event at `event`'s global position; false for events it
    // does not take. For presses on the strip's area that reach a widget under other layers.
    bool handle(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> _pressedAt;
};

}  // namespace veltrim
