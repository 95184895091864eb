#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "presentation/shared/icons.h"
#include "veltrim_host_api.h"

namespace veltrim {

// The window-frame kit's window operations as the title strip and the window buttons reach
// them: the host's, or none when the screens run without the host (tests, screenshots).
class WindowFrame {
public:
    static const VeltrimWindowOperations* operations();
    // Test-only: other operations in place of the host's; null returns to the host's.
    static void setOperationsForTesting(const VeltrimWindowOperations* operations);
    // The kit's title-bar height (pixels at 96 DPI); 32 without a host.
    static int titleBarHeight();
};

// The colour set of a window button, as the kit takes it.
struct WindowButtonColors {
    QColor normal;
    QColor mouseOver;
    QColor mouseDown;
    QColor iconNormal;
    QColor iconMouseOver;
    // Not set: the kit's default.
    std::optional<QColor> iconMouseDown;
};

// The colours that all three window buttons get.
WindowButtonColors _buttonColorData();

// One button of the kit: a box of the title bar's height with a drawn icon.
class WindowButton : public QWidget {
    Q_OBJECT

public:
    enum class Kind { minimize, maximize, close };

    WindowButton(Kind kind, WindowButtonColors colors, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    const WindowButtonColors& colors() const { return _colors; }
    QColor backgroundColor() const;
    QColor iconColor() const;

    static constexpr int kWidth = 46;
    // The kit's icon colour while pressed when the program sets none.
    static constexpr QRgb kDefaultIconMouseDown = 0xFFD3D3D3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void act();

    Kind _kind;
    WindowButtonColors _colors;
    bool _hovered = false;
    bool _pressed = false;
};

// Minimise, maximise (or restore) and close, from left to right, each acting on the main window.
class WindowButtons : public QWidget {
    Q_OBJECT

public:
    explicit WindowButtons(QWidget* parent = nullptr);
    WindowButton* button(WindowButton::Kind kind) const;
};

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
