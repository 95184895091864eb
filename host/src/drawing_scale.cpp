#include "drawing_scale.h"

#include <private/qhighdpiscaling_p.h>

#include <QScreen>
#include <algorithm>

#include "window_geometry.h"

namespace veltrim::host {

qreal fitDrawingToScreen(const QScreen& screen, QSize minimum) {
    const qreal scale = fittingScale(screen.availableGeometry().size(), minimum);
    if (scale >= 1) return 1;
    // Qt's global factor is what QT_SCALE_FACTOR sets; ours goes on top of a factor given there.
    bool given = false;
    qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    if (!given || factor <= 0) factor = 1;
    // Not below one device pixel per layout pixel: Qt 6.4's widgets clip their children wrongly
    // there (whole controls go missing). A screen with fewer pixels than 1400 x 800 (1366 x 768)
    // shows the window at its full work area instead.
    const qreal platformRatio = screen.devicePixelRatio() / factor;
    const qreal global = std::max(factor * scale, 1 / platformRatio);
    if (qFuzzyCompare(global, factor)) return 1;
    QHighDpiScaling::setGlobalFactor(global);
    return global / factor;
}

}  // namespace veltrim::host
