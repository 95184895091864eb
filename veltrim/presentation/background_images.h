#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <future>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "presentation/shared/blur_container.h"
#include "presentation/shared/gaussian_blur.h"

namespace veltrim {

// The background of the normal layout: image number `index` scaled to cover the surface
// (cropped, aspect kept) at the surface's device pixels. Each image is rendered at several sizes;
// the smallest that covers the surface in device pixels is decoded straight to the size shown,
// so nothing is scaled up and no decoded copy is larger than what is drawn. It also hands the
// frosted panels the blurred parts they lie over; the cover and each blurred part are kept per
// size and image, so a rebuild blurs nothing, and given back by release() while hidden. The
// decoding and the panels' blur can be made ahead on the image thread (prepare()), while the
// screens are built or the first frame after showing is drawn.
class BackgroundImages : public Backdrop {
public:
    explicit BackgroundImages(QWidget* surface) : _surface(surface) {}

    static constexpr int kCount = 4;
    static constexpr QSize kNamedRendition{1920, 1080};
    // "assets/images/background.png", "assets/images/bg 1.png", ... by index: the 1920 x 1080
    // renditions, under the names the screens use.
    static QString relativePath(int index);
    // Where the program looks for them: <executable dir>/data/resources/<relative path>.
    static QString filePath(int index);
    // The sizes each image is rendered at, smallest first (assets/images/render.sh).
    static const std::vector<QSize>& renditionSizes();
    // The rendition of `size`: 1920 x 1080 under relativePath(), the others in a folder named
    // after their size ("assets/images/2560x1440/bg 1.png").
    static QString relativePath(int index, QSize size);
    // The smallest rendition that covers `pixels` (aspect kept), else the largest.
    static QSize renditionFor(QSize pixels);
    // The size a `rendition` is decoded at to cover `pixels`: as it is when it covers them with
    // at most kCropSlackPercent to spare each way (the middle is cut out, nothing resampled),
    // else scaled, aspect kept, so that it just covers them.
    static QSize coverSize(QSize rendition, QSize pixels);
    static constexpr int kCropSlackPercent = 5;

    // Decodes image `index` for a surface of `pixels` device pixels at `ratio` on the image
    // thread, blurred for the panels too: the first cover() of that image and size anywhere
    // takes it, any other decodes as usual. For the start-up, before the screens exist.
    static void prepareAhead(int index, QSize pixels, qreal ratio);
    // The same for this surface's current size and image, unless its cover is there already.
    void prepare();

    void setIndex(int index);
    int index() const { return _index; }
    // The image scaled to cover the surface's size, in device pixels (its device pixel ratio the
    // surface's); null when the file cannot be read or the images are released.
    const QImage& cover();
    // The rendition the cover was made from; empty before the first cover.
    QSize coverRendition() const { return _rendition; }
    // Gives back the cover and the blurred parts; the next cover() decodes again.
    void release();
    bool isReleased() const {
        return _cover.isNull() && _blurred.empty() && _panelBlur.isNull() && !_preparation;
    }

    QWidget* surface() const override { return _surface; }
    QImage blurred(const QRect& area, double sigma) override;

    // What the image thread makes: the decoded image, the cover (its middle, at the surface's
    // ratio) and the panels' blur of it. Public for the preparations in the source file.
    struct Decoded {
        QImage scaled;  // the image scaled to cover; `cover` shows its middle
        QImage cover;
        QSize rendition;
        CoarseBlur blur;
    };
    struct Preparation {
        int index = 0;
        QSize pixels;
        qreal ratio = 0;
        std::future<Decoded> decoded;
    };

private:
    QSize surfacePixels() const;

    QWidget* _surface;
    int _index = 0;
    QImage _scaled;
    QImage _cover;
    CoarseBlur _panelBlur;
    std::optional<Preparation> _preparation;
    int _coverIndex = -1;
    QSize _coverPixels;
    qreal _coverRatio = 0;
    QSize _rendition;
    std::map<std::tuple<int, int, int, int, double>, QImage> _blurred;
};

}  // namespace veltrim
