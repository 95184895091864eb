#pragma once

#include <QWidget>

namespace veltrim {

class BackgroundImages;
class TitleStrip;

// The normal layout's bottom layer: the background image over the whole window. Presses that
// nothing above took (an empty stretch of the device page, say) fall through to it, as they
// would to the title strip beneath: inside the strip's area, the strip handles them and what
// follows them.
class NormalLayout : public QWidget {
    Q_OBJECT

public:
    NormalLayout(BackgroundImages* background, QWidget* parent = nullptr);

    void setTitleStrip(TitleStrip* strip) { _strip = strip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    BackgroundImages* _background;
    TitleStrip* _strip = nullptr;
    bool _toStrip = false;
};

}  // namespace veltrim
