/*
 * Draws the three caption buttons and turns their clicks into the frame kit's window operations.
 * Each WindowButton sets its own hover and press flags from enter, leave, press and release
 * events, and picks its background and icon colours from those flags on every paint. It asks
 * WindowFrame::operations() whether the window is maximized each time a name or icon is needed, so
 * the tooltip and icon follow the window without being told. WindowButtons lays out minimize,
 * maximize and close in one fixed-size row, all using _buttonColorData.
 */
#include "presentation/shared/window_buttons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "palette.h"

namespace veltrim {

// One set for every button: transparent at rest, accent fill when pressed, and no pressed icon
// colour, so iconColor falls back to kDefaultIconMouseDown.
WindowButtonColors _buttonColorData() {
    using namespace ui::palette;
    return {
        .normal = Qt::transparent,
        .mouseOver = QColor::fromRgba(0x4070757B),
        .mouseDown = color(kAccent),
        .iconNormal = color(kAccent),
        .iconMouseOver = color(kAccent),
        .iconMouseDown = std::nullopt,
    };
}

WindowButton::WindowButton(Kind kind, WindowButtonColors colors, QWidget* parent)
    : QWidget(parent), _kind(kind), _colors(std::move(colors)) {
    setFixedSize(kWidth, WindowFrame::titleBarHeight());
    setCursor(Qt::ArrowCursor);
    // Indexed by the Kind value, so this order must stay the enum's: minimize, maximize, close.
    static const char* const names[] = {"minimizeButton", "maximizeButton", "closeButton"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
}

QString WindowButton::name() const {
    switch (_kind) {
        case Kind::minimize:
            return QStringLiteral("Minimize");
        case Kind::maximize: {
            const VeltrimWindowOperations* ops = WindowFrame::operations();
            // Without a host, or without isMaximized, the window counts as not maximized and the
            // button is named Maximize.
            const bool maximized = ops && ops->isMaximized && ops->isMaximized();
            return maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize");
        }
        case Kind::close:
            return QStringLiteral("Close");
    }
    return {};
}

bool WindowButton::event(QEvent* event) {
    // Maximize or Restore, as the window is when the tip shows.
    if (event->type() == QEvent::ToolTip) setToolTip(name());
    return QWidget::event(event);
}

QColor WindowButton::backgroundColor() const {
    if (_pressed) return _colors.mouseDown;
    return _hovered ? _colors.mouseOver : _colors.normal;
}

QColor WindowButton::iconColor() const {
    if (_pressed) return _colors.iconMouseDown.value_or(QColor::fromRgba(kDefaultIconMouseDown));
    return _hovered ? _colors.iconMouseOver : _colors.iconNormal;
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    Icon icon = Icon::close;
    if (_kind == Kind::minimize) icon = Icon::minimize;
    if (_kind == Kind::maximize) {
        const VeltrimWindowOperations* ops = WindowFrame::operations();
        icon = ops && ops->isMaximized && ops->isMaximized() ? Icon::restore : Icon::maximize;
    }
    // A 24-pixel icon square centred in the button: at 46 by 32 it is drawn at (11, 4).
    const qreal side = 24;
    paintIcon(painter, icon,
              QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), iconColor());
}

void WindowButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void WindowButton::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the click; a press of any other button clears an earlier arm.
    _pressed = event->button() == Qt::LeftButton;
    update();
    event->accept();
}

void WindowButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both the left press and a left release inside the button, so dragging off
    // before letting go cancels it.
    const bool click = _pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    event->accept();
    if (click) act();
}

void WindowButton::act() {
    const VeltrimWindowOperations* ops = WindowFrame::operations();
    // Without a host every button does nothing; a kit that lacks one operation leaves only that
    // button inert.
    if (ops == nullptr) return;
    switch (_kind) {
        case Kind::minimize:
            if (ops->minimize) ops->minimize();
            break;
        case Kind::maximize:
            if (ops->toggleMaximize) ops->toggleMaximize();
            break;
        case Kind::close:
            if (ops->close) ops->close();
            break;
    }
}

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto kind : {WindowButton::Kind::minimize, WindowButton::Kind::maximize,
                            WindowButton::Kind::close}) {
        row->addWidget(new WindowButton(kind, _buttonColorData(), this));
    }
    setFixedSize(3 * WindowButton::kWidth, WindowFrame::titleBarHeight());
}

WindowButton* WindowButtons::button(WindowButton::Kind kind) const {
    // Searches all descendants and returns the first of that kind, or null when there is none.
    for (auto* button : findChildren<WindowButton*>()) {
        if (button->kind() == kind) return button;
    }
    return nullptr;
}

}  // namespace veltrim
