/*
 * Paints the background cover at the top-left corner and passes mouse input that reaches this
 * widget to the title strip when it lands inside the strip's geometry and the strip handles it. A
 * handled press sets _toStrip, and that flag sends the following moves and the release to the
 * strip as well. The release clears the flag. Double clicks are tested against the strip's area on
 * their own.
 */
#include "presentation/normal_layout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

#include "presentation/background_images.h"
#include "presentation/shared/title_strip.h"

namespace veltrim {

NormalLayout::NormalLayout(BackgroundImages* background, QWidget* parent)
    : QWidget(parent), _background(background) {
    setObjectName(QStringLiteral("normalLayout"));
}

void NormalLayout::paintEvent(QPaintEvent*) {
    // Without a background source or a loaded cover nothing is painted, and whatever lies behind
    // shows through.
    if (_background == nullptr) return;
    const QImage& cover = _background->cover();
    if (cover.isNull()) return;
    // At the window's device pixel ratio, one image pixel to one screen pixel; the painter is
    // clipped to what needs painting.
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), cover);
}

void NormalLayout::mousePressEvent(QMouseEvent* event) {
    // Moves and the release check only this flag, not the strip's area, so a drag that leaves the
    // strip keeps going to it.
    _toStrip = _strip != nullptr && _strip->geometry().contains(event->position().toPoint()) &&
               _strip->handle(event);
    if (_toStrip) return event->accept();
    QWidget::mousePressEvent(event);
}

void NormalLayout::mouseMoveEvent(QMouseEvent* event) {
    if (_toStrip && _strip->handle(event)) return event->accept();
    QWidget::mouseMoveEvent(event);
}

void NormalLayout::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared before the strip sees the release, so the next press starts fresh even
    // if the strip declines this one.
    const bool toStrip = std::exchange(_toStrip, false);
    if (toStrip && _strip->handle(event)) return event->accept();
    QWidget::mouseReleaseEvent(event);
}

void NormalLayout::mouseDoubleClickEvent(QMouseEvent* event) {
    if (_strip != nullptr && _strip->geometry().contains(event->position().toPoint()) &&
        _strip->handle(event)) {
        return event->accept();
    }
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace veltrim
