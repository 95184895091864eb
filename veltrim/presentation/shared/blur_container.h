#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <optional>

namespace veltrim {

// What lies behind the frosted panels: a surface widget and the image drawn on it, which it can
// hand out blurred, part by part.
class Backdrop {
public:
    virtual ~Backdrop() = default;
    // The widget whose coordinates the areas are given in.
    virtual QWidget* surface() const = 0;
    // The surface's image inside `area`, blurred with a Gaussian of standard deviation `sigma`
    // (edge pixels repeated); a null image when there is nothing to show.
    virtual QImage blurred(const QRect& area, double sigma) = 0;
};

// The four corner radii of a panel.
struct BorderRadius {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
};

// The rounded outline of `rect` with the given corner radii.
QPainterPath roundedPath(const QRectF& rect, const BorderRadius& radius);

// The frosted, translucent panel behind the menus: what lies behind it blurred (standard
// deviation `blur`), tinted with `color` at `opacity`, all clipped to the rounded outline, which
// clips the content too. As tall as its content; as wide as `width` when given, else the content.
class BlurContainer : public QWidget {
    Q_OBJECT

public:
    explicit BlurContainer(BorderRadius borderRadius, QWidget* parent = nullptr);

    // The standard deviation of the blur behind every panel, in layout pixels.
    static constexpr qreal kDefaultBlur = 8;

    void setBackdrop(Backdrop* backdrop);
    Backdrop* backdrop() const { return _backdrop; }
    // The content; the panel takes ownership.
    void setChild(QWidget* child);
    QWidget* child() const { return _child; }
    void setFixedPanelWidth(std::optional<int> width);

    const BorderRadius& borderRadius() const { return _borderRadius; }
    QColor color() const { return _color; }
    qreal opacity() const { return _opacity; }
    qreal blur() const { return _blur; }
    // The tint as drawn: `color` with `opacity` as its alpha (0x80313436 by default).
    QColor tint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The panel takes the presses its content leaves: none reaches what lies behind it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    BorderRadius _borderRadius;
    QColor _color;
    qreal _opacity = 0.5;
    qreal _blur = kDefaultBlur;
    std::optional<int> _width;
    Backdrop* _backdrop = nullptr;
    QWidget* _child = nullptr;
};

}  // namespace veltrim
