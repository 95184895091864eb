/*
 * Draws each Icon as strokes and fills with QPainter on a 24-unit design grid. paintIcon saves the
 * painter and turns on antialiasing, and paintOnGrid maps the grid onto the box. Each case of the
 * switch starts from a 2-unit round-capped pen with no brush, and changes pen or brush where the
 * shape is filled or needs another weight. Both save/restore pairs give the caller back its
 * painter state unchanged, the transform included.
 */
#include "presentation/shared/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace veltrim {

namespace {

// Shapes are designed on a 24-unit grid and scaled to the box.
void paintOnGrid(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& draw) {
    // The scale is applied separately in x and y, so a box that is not square stretches the shape.
    // It also scales pen widths: in a 32-pixel box the factor is 32/24 ≈ 1.33, so a 2-unit stroke
    // comes out at about 2.7 pixels.
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    draw(painter);
    painter.restore();
}

// Round caps and joins keep line ends and corners soft at every scale.
QPen strokePen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen and brush changes made inside a case last only until the restore in paintOnGrid.
    paintOnGrid(painter, box, [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(strokePen(color, 2.0));
        switch (icon) {
            case Icon::mouse: {
                p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 6, 6);
                p.drawLine(QPointF(12, 6), QPointF(12, 10));
                break;
            }
            case Icon::keyboard: {
                p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                // Two rows of five keys, 3.2 units apart. The last key spans 17.3 to 19.1, inside
                // the frame's right edge at 22.
                for (int row = 0; row < 2; ++row) {
                    for (int column = 0; column < 5; ++column) {
                        p.drawRect(QRectF(4.5 + column * 3.2, 8.5 + row * 3, 1.8, 1.8));
                    }
                }
                // The space bar, below the key rows.
                p.drawRect(QRectF(7, 14.5, 10, 1.6));
                break;
            }
            case Icon::headset: {
                QPainterPath band;
                band.moveTo(4, 15);
                band.lineTo(4, 12);
                // The ellipse is centred at y 12, so sweeping -180 degrees from 180 runs over the
                // top from (4, 12) to (20, 12). That joins the path's line ends without a gap.
                band.arcTo(QRectF(4, 3, 16, 18), 180, -180);
                band.lineTo(20, 15);
                p.drawPath(band);
                // The ear cups keep the 2-unit pen, so they are filled and outlined.
                p.setBrush(color);
                p.drawRoundedRect(QRectF(3, 13, 4, 7), 1.5, 1.5);
                p.drawRoundedRect(QRectF(17, 13, 4, 7), 1.5, 1.5);
                break;
            }
            case Icon::chevronRight:
                p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
                break;
            case Icon::refresh: {
                p.setPen(strokePen(color, 2.4));
                // Angles are in sixteenths of a degree: the arc starts at 60 degrees and turns 300
                // counter-clockwise, leaving a 60-degree gap at the upper right for the arrow
                // head.
                p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                // Arrow head at the arc's open end, pointing along the turn.
                p.drawPolygon(QPolygonF({QPointF(13.5, 1.5), QPointF(19.5, 5.5), QPointF(13, 9)}));
                break;
            }
            case Icon::pencil: {
                p.setPen(strokePen(color, 2.2));
                QPainterPath pencil;
                pencil.moveTo(4, 20);
                pencil.lineTo(5, 15);
                pencil.lineTo(15.5, 4.5);
                pencil.lineTo(19.5, 8.5);
                pencil.lineTo(9, 19);
                pencil.closeSubpath();
                p.drawPath(pencil);
                p.drawLine(QPointF(13, 7), QPointF(17, 11));
                break;
            }
            case Icon::arrowUp:
            // Both arrows share one triangle; only the y of the base and the apex swap between 8
            // and 16.
            case Icon::arrowDown: {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                const bool up = icon == Icon::arrowUp;
                p.drawPolygon(QPolygonF({QPointF(5, up ? 16 : 8), QPointF(19, up ? 16 : 8),
                                         QPointF(12, up ? 8 : 16)}));
                break;
            }
            case Icon::check:
                p.setPen(strokePen(color, 3.0));
                p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
                break;
            case Icon::minimize:
                p.setPen(strokePen(color, 1.5));
                p.drawLine(QPointF(7, 12), QPointF(17, 12));
                break;
            case Icon::maximize:
                p.setPen(strokePen(color, 1.5));
                p.drawRect(QRectF(7, 7, 10, 10));
                break;
            case Icon::restore:
                p.setPen(strokePen(color, 1.5));
                p.drawRect(QRectF(7, 9, 8, 8));
                p.drawPolyline(QPolygonF({QPointF(9, 9), QPointF(9, 7), QPointF(17, 7),
                                          QPointF(17, 15), QPointF(15, 15)}));
                break;
            case Icon::close:
                p.setPen(strokePen(color, 1.5));
                p.drawLine(QPointF(7, 7), QPointF(17, 17));
                p.drawLine(QPointF(17, 7), QPointF(7, 17));
                break;
            case Icon::automatic:
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                // The bolt's outline repeats its first point to close the polygon.
                p.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(5, 14), QPointF(11, 14),
                                         QPointF(9.5, 22), QPointF(19, 9.5), QPointF(13, 9.5),
                                         QPointF(14, 2)}));
                break;
            case Icon::lock:
                p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
                // The shackle is the upper half of an 8 x 12 ellipse ending at y 10. The two short
                // lines carry its ends down to the body's top at y 11.
                p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
                p.drawLine(QPointF(8, 10), QPointF(8, 11));
                p.drawLine(QPointF(16, 10), QPointF(16, 11));
                break;
            case Icon::plus:
                p.drawLine(QPointF(12, 5), QPointF(12, 19));
                p.drawLine(QPointF(5, 12), QPointF(19, 12));
                break;
        }
    });
    painter.restore();
}

}  // namespace veltrim
