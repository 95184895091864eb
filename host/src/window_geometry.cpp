/*
 * Pure geometry helpers for the main window, with no shared state. They scale sizes and points by
 * a DPI ratio and convert physical pixels to logical ones. They find the shrink factor that fits
 * one size in another, and centre or clamp a rectangle inside a work area. Finally they map a
 * pointer position to the resize edges under it, and those edges to a cursor shape.
 */
#include "window_geometry.h"

#include <algorithm>
#include <cmath>

namespace veltrim::host {

namespace {

// The scale is a DPI ratio in floating point: 720 x (128 / 96) must give 960, not 959.99...
int truncated(qreal value) {
    // The nudge goes away from zero on both signs, so a negative product such as -959.9999 also
    // lands on -960 rather than -959.
    return static_cast<int>(std::trunc(value + (value >= 0 ? 1e-6 : -1e-6)));
}

}  // namespace

QSize scaledSize(QSize size, qreal scale) {
    return {truncated(size.width() * scale), truncated(size.height() * scale)};
}

QPoint scaledPoint(QPoint point, qreal scale) {
    return {truncated(point.x() * scale), truncated(point.y() * scale)};
}

QSize physicalToLogical(QSize physical, qreal devicePixelRatio) {
    // A zero or negative ratio would divide by zero or flip the sign, so the size comes back
    // unchanged.
    if (devicePixelRatio <= 0) return physical;
    // Rounded to nearest: at ratio 1.5, 1400 -> 933.33 -> 933 and 800 -> 533.33 -> 533.
    return {static_cast<int>(std::lround(physical.width() / devicePixelRatio)),
            static_cast<int>(std::lround(physical.height() / devicePixelRatio))};
}

qreal fittingScale(QSize available, QSize needed) {
    // isEmpty is true for a zero or negative side, so neither division below can be by zero; no
    // scaling then.
    if (needed.isEmpty() || available.isEmpty()) return 1;
    const qreal scale = std::min(qreal(available.width()) / needed.width(),
                                 qreal(available.height()) / needed.height());
    // Never above 1, so the window is only ever shrunk: available 1280x720, needed 1400x800 gives
    // min(0.914, 0.9) = 0.9.
    return std::min<qreal>(1, scale);
}

QPoint centredTopLeft(const QRect& workArea, QSize size) {
    const int x = workArea.x() + (workArea.width() - size.width()) / 2;
    const int y = workArea.y() + (workArea.height() - size.height()) / 2;
    // Work area at x 0, width 1000, size 1200: x = -100, raised to 0.
    return {std::max(x, workArea.x()), std::max(y, workArea.y())};
}

QRect fittedInWorkArea(const QRect& workArea, const QRect& geometry) {
    // Bounding the size first keeps each clamp's upper limit at or above its lower one, as
    // std::clamp requires.
    const QSize size = geometry.size().boundedTo(workArea.size());
    const int x = std::clamp(geometry.x(), workArea.x(), workArea.x() + workArea.width() - size.width());
    const int y =
        std::clamp(geometry.y(), workArea.y(), workArea.y() + workArea.height() - size.height());
    return {QPoint(x, y), size};
}

Qt::Edges resizeEdgesAt(QPoint position, QSize windowSize, int margin) {
    const int x = position.x();
    const int y = position.y();
    if (x < 0 || y < 0 || x >= windowSize.width() || y >= windowSize.height()) return {};
    Qt::Edges edges;
    if (x < margin) edges |= Qt::LeftEdge;
    if (x >= windowSize.width() - margin) edges |= Qt::RightEdge;
    if (y < margin) edges |= Qt::TopEdge;
    if (y >= windowSize.height() - margin) edges |= Qt::BottomEdge;
    // A window narrower than two margins would report both edges; the nearer one wins.
    if (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::RightEdge)) {
        // x is the distance to the left edge and width-1-x the distance to the right one; width
        // 10, margin 8, x 3 gives 3 against 6, so Right is dropped. A tie drops Left.
        edges.setFlag(x < windowSize.width() - 1 - x ? Qt::RightEdge : Qt::LeftEdge, false);
    }
    if (edges.testFlag(Qt::TopEdge) && edges.testFlag(Qt::BottomEdge)) {
        edges.setFlag(y < windowSize.height() - 1 - y ? Qt::BottomEdge : Qt::TopEdge, false);
    }
    return edges;
}

Qt::CursorShape cursorForEdges(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    // Corners take precedence over single edges, so a corner band shows a diagonal cursor.
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    if (top || bottom) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

}  // namespace veltrim::host
