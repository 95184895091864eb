#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// The window's geometry as pure functions, so the maths is testable without a window.
//
// Pixels: Qt works in logical (device-independent) pixels, which Qt itself scales by each screen's
// devicePixelRatio (= the monitor's DPI / 96 on Windows). A size "at 96 DPI" is therefore already a
// logical size on any screen; a size in physical pixels is logical x devicePixelRatio of the screen
// the window is on.
namespace veltrim::host {

// Size of the main window at 96 DPI and the point whose monitor chooses its scale.
inline constexpr QSize kInitialSizeAt96Dpi{1280, 720};
inline constexpr QPoint kInitialOrigin{10, 10};
// The smallest the window may get, at 96 DPI (the module sets it once the first frame is drawn).
inline constexpr QSize kMinimumSizeAt96Dpi{1400, 800};
// Width of the band along the window's border in which a press resizes the window (logical px).
inline constexpr int kResizeMargin = 8;

// size x scale, fractions cut off toward zero (144 DPI: 1280 x 720 -> 1920 x 1080).
QSize scaledSize(QSize size, qreal scale);
QPoint scaledPoint(QPoint point, qreal scale);

// Physical pixels -> logical pixels on a screen with the given devicePixelRatio, rounded.
QSize physicalToLogical(QSize physical, qreal devicePixelRatio);

// The largest scale, at most 1, at which `needed` fits in `available` (both logical pixels): the
// whole window is drawn at it when the screen's work area is smaller than the window's minimum.
qreal fittingScale(QSize available, QSize needed);

// Top-left corner that centres `size` in `workArea`. A window larger than the work area keeps its
// top-left corner inside it, so its title strip stays reachable.
QPoint centredTopLeft(const QRect& workArea, QSize size);

// `geometry` made to fit `workArea`: the size bounded by the work area's, the position moved just
// enough to bring the whole window inside. A window never opens larger than its screen's work area.
QRect fittedInWorkArea(const QRect& workArea, const QRect& geometry);

// Edges that a press at `position` (window coordinates) resizes, for a window of `windowSize`;
// none when the point is farther than `margin` from every edge or outside the window.
Qt::Edges resizeEdgesAt(QPoint position, QSize windowSize, int margin);

// The cursor shown over a resize band; Qt::ArrowCursor for no edge.
Qt::CursorShape cursorForEdges(Qt::Edges edges);

}  // namespace veltrim::host
