/*
 * Declares a fixed-size spinner widget painted with a colour and stroke width fixed at
 * construction.
 */
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace veltrim {

// An indeterminate progress spinner: a rotating arc that grows and shrinks.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QColor color, qreal strokeWidth, QWidget* parent = nullptr);

    QColor color() const { return _color; }
    qreal strokeWidth() const { return _strokeWidth; }

    static constexpr int kSize = 36;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    qreal _strokeWidth;
    QTimer _frameTimer;
    // Runs from construction, so the animation does not restart when the spinner is hidden and
    // shown again.
    QElapsedTimer _clock;
};

}  // namespace veltrim
