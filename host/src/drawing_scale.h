#pragma once

#include <QSize>

class QScreen;

namespace veltrim::host {

// Where the screen's work area cannot hold `minimum` layout pixels (1400 x 800 at 150 % on
// 1920 x 1080, at 200 % on 2560 x 1440), the whole user interface is drawn at the largest scale
// that fits, on top of the screen's own: the same picture, smaller, with nothing overlapping or
// cut. Never below one device pixel per layout pixel (see the .cpp). Must run before any window
// exists. Returns the scale applied (1: none).
qreal fitDrawingToScreen(const QScreen& screen, QSize minimum);

}  // namespace veltrim::host
