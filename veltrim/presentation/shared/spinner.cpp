/*
 * Paints an indeterminate progress arc whose length and rotation are computed from elapsed time at
 * each repaint. A 16 ms timer asks for repaints only while the widget is shown.
 */
#include "presentation/shared/spinner.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace veltrim {

namespace {
constexpr int kFrameIntervalMs = 16;
constexpr qreal kTurnMs = 1333.0;  // one head revolution
constexpr qreal kMinSweep = 20.0;
constexpr qreal kMaxSweep = 270.0;
}  // namespace

Spinner::Spinner(QColor color, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), _color(color), _strokeWidth(strokeWidth) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _frameTimer.setInterval(kFrameIntervalMs);
    connect(&_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    _clock.start();
}

void Spinner::showEvent(QShowEvent* event) {
    _frameTimer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    _frameTimer.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    const qreal t = static_cast<qreal>(_clock.elapsed());
    const qreal phase = std::fmod(t, kTurnMs) / kTurnMs;  // 0..1
    // The arc grows during the first half of a turn and shrinks during the second.
    const qreal wave = 0.5 - 0.5 * std::cos(phase * 2.0 * std::numbers::pi);
    // At t = 666.5 ms the phase is 0.5, the wave 1 and the sweep 270 degrees; at t = 0 the sweep
    // is 20.
    const qreal sweep = kMinSweep + (kMaxSweep - kMinSweep) * wave;
    // The start turns 1.5 times 360 degrees per kTurnMs, clockwise since it is negated; at t =
    // 666.5 ms it is -270.
    const qreal start = -std::fmod(t / kTurnMs * 360.0 * 1.5, 360.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    const qreal inset = _strokeWidth / 2.0;
    // Insetting by half the stroke keeps the whole line inside the widget: a 4 px stroke draws on
    // a 32 px circle within the 36 px box.
    const QRectF arcRect = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // QPainter takes angles in sixteenths of a degree; the negative span draws the arc clockwise
    // from the start.
    painter.drawArc(arcRect, qRound(start * 16.0), qRound(-sweep * 16.0));
}

}  // namespace veltrim
