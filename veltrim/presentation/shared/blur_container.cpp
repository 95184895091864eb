/*
 * Draws the frosted panels: roundedPath() gives the outline, which resizeEvent() turns into the
 * widget mask and paintEvent() uses as the clip. Painting takes the backdrop's blurred image of
 * the area behind the panel, mapped into the surface's coordinates, then fills the tint over it.
 * The single child sits in a zero-margin layout with a fixed-size constraint, so the panel takes
 * its size from the child.
 */
#include "presentation/shared/blur_container.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "palette.h"

namespace veltrim {

// Runs clockwise from the end of the top-left corner; a corner with radius 0 stays sharp. Qt
// measures arc angles counter-clockwise from three o'clock, so the top-right arc starts at 90
// (top) and sweeps -90 down to 0 (right).
QPainterPath roundedPath(const QRectF& r, const BorderRadius& radius) {
    QPainterPath path;
    path.moveTo(r.left() + radius.topLeft, r.top());
    path.lineTo(r.right() - radius.topRight, r.top());
    if (radius.topRight > 0) {
        path.arcTo(QRectF(r.right() - 2 * radius.topRight, r.top(), 2 * radius.topRight,
                          2 * radius.topRight),
                   90, -90);
    }
    path.lineTo(r.right(), r.bottom() - radius.bottomRight);
    if (radius.bottomRight > 0) {
        path.arcTo(QRectF(r.right() - 2 * radius.bottomRight, r.bottom() - 2 * radius.bottomRight,
                          2 * radius.bottomRight, 2 * radius.bottomRight),
                   0, -90);
    }
    path.lineTo(r.left() + radius.bottomLeft, r.bottom());
    if (radius.bottomLeft > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius.bottomLeft, 2 * radius.bottomLeft,
                          2 * radius.bottomLeft),
                   270, -90);
    }
    path.lineTo(r.left(), r.top() + radius.topLeft);
    if (radius.topLeft > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius.topLeft, 2 * radius.topLeft), 180, -90);
    }
    path.closeSubpath();
    return path;
}

BlurContainer::BlurContainer(BorderRadius borderRadius, QWidget* parent)
    : QWidget(parent),
      _borderRadius(borderRadius),
      _color(QColor::fromRgba(ui::palette::kPanel)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With SetFixedSize the layout fixes the panel to its size hint, so the panel resizes whenever
    // the child's size changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BlurContainer::setBackdrop(Backdrop* backdrop) {
    _backdrop = backdrop;
    update();
}

void BlurContainer::setChild(QWidget* child) {
    // The previous child is deleted, since the panel owns it.
    if (_child) delete _child;
    _child = child;
    if (_child) layout()->addWidget(_child);
}

void BlurContainer::setFixedPanelWidth(std::optional<int> width) {
    _width = width;
    if (_child && width) _child->setFixedWidth(*width);
}

QColor BlurContainer::tint() const {
    QColor tint = _color;
    // The opacity becomes the alpha: the default 0.5 gives half-transparent panel colour.
    tint.setAlphaF(static_cast<float>(_opacity));
    return tint;
}

QSize BlurContainer::sizeHint() const {
    QSize size = _child ? _child->sizeHint() : QSize(0, 0);
    if (_width) size.setWidth(*_width);
    return size;
}

void BlurContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The content is clipped to the outline, not only painted inside it.
    setMask(QRegion(roundedPath(QRectF(rect()), _borderRadius).toFillPolygon().toPolygon()));
}

void BlurContainer::mousePressEvent(QMouseEvent* event) {
    // Accepted, so the press stops here instead of going on to the parent.
    event->accept();
}

void BlurContainer::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void BlurContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = roundedPath(QRectF(rect()), _borderRadius);
    painter.setClipPath(outline);
    if (_backdrop && _backdrop->surface()) {
        // The panel's top-left corner in surface coordinates: a panel at (100, 0) on the surface
        // asks for QRect(100, 0, width, height), exactly the area behind it.
        const QPoint origin = mapTo(_backdrop->surface(), QPoint(0, 0));
        const QImage behind = _backdrop->blurred(QRect(origin, size()), _blur);
        // Without an image the tint is still drawn, over nothing.
        if (!behind.isNull()) painter.drawImage(QPoint(0, 0), behind);
    }
    painter.fillPath(outline, tint());
}

}  // namespace veltrim
