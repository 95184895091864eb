#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "presentation/shared/icons.h"
#include "presentation/shared/window_frame.h"

namespace veltrim {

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

// One button of the kit: a box of the title bar's height with a drawn icon. The arrow cursor
// over it, as over the system's own caption buttons.
class WindowButton : public QWidget {
    Q_OBJECT

public:
    enum class Kind { minimize, maximize, close };

    WindowButton(Kind kind, WindowButtonColors colors, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    // What the button is called, on screen readers and in its tooltip: "Minimize", "Maximize" or
    // "Restore" (as the window is now), "Close".
    QString name() const;
    // What a click does.
    void press() { act(); }
    const WindowButtonColors& colors() const { return _colors; }
    QColor backgroundColor() const;
    QColor iconColor() const;

    static constexpr int kWidth = 46;
    // The kit's icon colour while pressed when the program sets none.
    static constexpr QRgb kDefaultIconMouseDown = 0xFFD3D3D3;

protected:
    bool event(QEvent* event) override;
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

}  // namespace veltrim
