#include "presentation/shared/window_buttons.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include "frame_kit_lookup.h"
#include "palette.h"

namespace veltrim {

namespace {

const VeltrimWindowOperations*& operationsOverride() {
    static const VeltrimWindowOperations* operations = nullptr;
    return operations;
}

bool testOverrideSet = false;

}  // namespace

const VeltrimWindowOperations* WindowFrame::operations() {
    if (testOverrideSet) return operationsOverride();
    static const VeltrimFrameKit* kit = host::findFrameKit();
    return kit != nullptr ? kit->windowOperations : nullptr;
}

void WindowFrame::setOperationsForTesting(const VeltrimWindowOperations* operations) {
    operationsOverride() = operations;
    testOverrideSet = operations != nullptr;
}

int WindowFrame::titleBarHeight() {
    const VeltrimWindowOperations* ops = operations();
    return ops && ops->titleBarHeight ? ops->titleBarHeight() : 32;
}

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
    setCursor(Qt::PointingHandCursor);
    static const char* const names[] = {"minimizeButton", "maximizeButton", "closeButton"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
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
    _pressed = event->button() == Qt::LeftButton;
    update();
    event->accept();
}

void WindowButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = _pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    event->accept();
    if (click) act();
}

void WindowButton::act() {
    const VeltrimWindowOperations* ops = WindowFrame::operations();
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
    for (auto* button : findChildren<WindowButton*>()) {
        if (button->kind() == kind) return button;
    }
    return nullptr;
}

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleStrip"));
}

bool TitleStrip::handle(QMouseEvent* event) {
    const VeltrimWindowOperations* ops = WindowFrame::operations();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (event->button() != Qt::LeftButton) return false;
            _pressedAt = event->globalPosition();
            return true;
        case QEvent::MouseMove: {
            if (!_pressedAt) return false;
            if (!(event->buttons() & Qt::LeftButton)) {
                _pressedAt.reset();
                return false;
            }
            const QPointF travelled = event->globalPosition() - *_pressedAt;
            if (travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
                return true;
            }
            _pressedAt.reset();
            if (ops && ops->startMove) ops->startMove();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (event->button() != Qt::LeftButton || !_pressedAt) return false;
            _pressedAt.reset();
            return true;
        case QEvent::MouseButtonDblClick:
            if (event->button() != Qt::LeftButton) return false;
            _pressedAt.reset();
            if (ops && ops->toggleMaximize) ops->toggleMaximize();
            return true;
        default:
            return false;
    }
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mousePressEvent(event);
}

void TitleStrip::mouseMoveEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseMoveEvent(event);
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseReleaseEvent(event);
}

void TitleStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace veltrim
