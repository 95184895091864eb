#include "overlay_layer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace veltrim::ui {

OverlayLayer::OverlayLayer(QWidget* anchor) : QWidget(anchor ? anchor->window() : nullptr) {
    setObjectName(QStringLiteral("veltrimOverlayLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    if (QWidget* window = parentWidget()) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    show();
    raise();
}

OverlayLayer::~OverlayLayer() {
    setBlocksInput(false);
}

void OverlayLayer::setBackdrop(const QColor& color) {
    _backdrop = color;
    update();
}

void OverlayLayer::setBlocksInput(bool blocks) {
    if (blocks == _blocksInput) return;
    _blocksInput = blocks;
    if (blocks) {
        qApp->installEventFilter(this);
        setFocus(Qt::OtherFocusReason);
    } else {
        qApp->removeEventFilter(this);
    }
}

void OverlayLayer::remove() {
    if (_removed) return;
    _removed = true;
    setBlocksInput(false);
    hide();
    deleteLater();
}

OverlayLayer* OverlayLayer::topmost(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    const QObjectList& children = anyWidgetInWindow->window()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* layer = qobject_cast<QWidget*>(*it);
        auto* overlay = dynamic_cast<OverlayLayer*>(layer);
        if (overlay && !overlay->_removed && overlay->isVisible()) return overlay;
    }
    return nullptr;
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        windowResized();
        return false;
    }
    if (!_blocksInput || _removed) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            break;
        default:
            return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window()) return false;
    if (widget == this || isAncestorOf(widget)) return false;
    // A layer raised above this one (a dropdown menu in the popup) takes its own input.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (dynamic_cast<OverlayLayer*>(w)) return false;
    }
    return widget != window();
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    if (_backdrop.alpha() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), _backdrop);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool tapped = _pressed && event->button() == Qt::LeftButton;
    _pressed = false;
    if (tapped && _onOutsideTap) _onOutsideTap();
}

}  // namespace veltrim::ui
