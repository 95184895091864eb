#include "presentation/background_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QtMath>

#include "image_gate.h"
#include "presentation/shared/gaussian_blur.h"

namespace veltrim {

QString BackgroundImages::relativePath(int index) {
    static const char* const names[kCount] = {"assets/images/background.png",
                                              "assets/images/bg 1.png", "assets/images/bg 2.png",
                                              "assets/images/bg 3.png"};
    return QString::fromLatin1(names[((index % kCount) + kCount) % kCount]);
}

QString BackgroundImages::filePath(int index) {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/resources/") + relativePath(index));
}

const std::vector<QSize>& BackgroundImages::renditionSizes() {
    static const std::vector<QSize> sizes{{1440, 810}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    return sizes;
}

QString BackgroundImages::relativePath(int index, QSize size) {
    const QString named = relativePath(index);
    if (size == kNamedRendition) return named;
    const int slash = named.lastIndexOf(QLatin1Char('/'));
    return named.left(slash + 1) + QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) +
           named.mid(slash);
}

QSize BackgroundImages::renditionFor(QSize pixels) {
    for (const QSize& size : renditionSizes()) {
        if (size.width() >= pixels.width() && size.height() >= pixels.height()) return size;
    }
    return renditionSizes().back();
}

QSize BackgroundImages::coverSize(QSize rendition, QSize pixels) {
    // A smooth scale by a per cent or two costs more than the decoding and softens every pixel;
    // the window loses a sliver of the picture's edges instead.
    const auto within = [](int have, int need) {
        return have >= need && qint64(have) * 100 <= qint64(need) * (100 + kCropSlackPercent);
    };
    if (within(rendition.width(), pixels.width()) && within(rendition.height(), pixels.height())) {
        return rendition;
    }
    return rendition.scaled(pixels, Qt::KeepAspectRatioByExpanding);
}

void BackgroundImages::setIndex(int index) {
    _index = ((index % kCount) + kCount) % kCount;
}

namespace {

// The file scaled while it is decoded, so only the scaled image stays; null when unreadable.
QImage decodeCovering(const QString& file, QSize pixels) {
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    const QSize scaled = BackgroundImages::coverSize(size, pixels);
    if (scaled != size) reader.setScaledSize(scaled);
    return reader.read();
}

}  // namespace

const QImage& BackgroundImages::cover() {
    // Until the first frame is on screen the layout shows the background colour; the image (and
    // the panels' blur of it) comes with the next frame.
    static const QImage none;
    if (!ImageGate::instance().isOpen()) return none;
    const qreal ratio = _surface->devicePixelRatioF();
    const QSize pixels(qCeil(_surface->width() * ratio), qCeil(_surface->height() * ratio));
    if (_coverIndex == _index && _coverPixels == pixels && _coverRatio == ratio) return _cover;
    release();
    _coverIndex = _index;
    _coverPixels = pixels;
    _coverRatio = ratio;
    if (pixels.isEmpty()) return _cover;
    _rendition = renditionFor(pixels);
    const QDir resources(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/data/resources"));
    QImage scaled = decodeCovering(resources.filePath(relativePath(_index, _rendition)), pixels);
    if (scaled.isNull() && _rendition != kNamedRendition) {
        // A layout without the other sizes still has the named one.
        _rendition = kNamedRendition;
        scaled = decodeCovering(resources.filePath(relativePath(_index)), pixels);
    }
    if (scaled.isNull()) return _cover;
    // Opaque RGB32 is drawn and blurred as it is; anything else becomes premultiplied ARGB,
    // converted in place.
    if (scaled.format() != QImage::Format_RGB32 &&
        scaled.format() != QImage::Format_ARGB32_Premultiplied) {
        scaled = std::move(scaled).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Grained at the pixels shown, which no scaling averages away afterwards.
    addGrain(scaled);
    if (scaled.size() == pixels) {
        _cover = std::move(scaled);
    } else {
        // The middle of it is the cover, a view into the scaled image rather than a copy of it
        // (a window-sized image is 4 MiB or more).
        _scaled = std::move(scaled);
        const int left = (_scaled.width() - pixels.width()) / 2;
        const int top = (_scaled.height() - pixels.height()) / 2;
        _cover = QImage(_scaled.constScanLine(top) + left * (_scaled.depth() / 8),
                        pixels.width(), pixels.height(), _scaled.bytesPerLine(),
                        _scaled.format());
    }
    _cover.setDevicePixelRatio(ratio);
    return _cover;
}

void BackgroundImages::release() {
    _blurred.clear();
    // The view goes before the image it shows.
    _cover = QImage();
    _scaled = QImage();
    _coverIndex = -1;
}

QImage BackgroundImages::blurred(const QRect& area, double sigma) {
    const QImage& image = cover();
    if (image.isNull()) return {};
    const auto key = std::make_tuple(area.x(), area.y(), area.width(), area.height(), sigma);
    auto found = _blurred.find(key);
    if (found == _blurred.end()) {
        // A few panels at a time; a resize or another image clears the cache (in cover()). The
        // blur is made at the cover's pixels, so the panels are as sharp-edged as the window.
        const qreal ratio = image.devicePixelRatio();
        const QRect pixels(qRound(area.x() * ratio), qRound(area.y() * ratio),
                           qCeil(area.width() * ratio), qCeil(area.height() * ratio));
        QImage blur = gaussianBlur(image, pixels, sigma * ratio);
        blur.setDevicePixelRatio(ratio);
        found = _blurred.emplace(key, std::move(blur)).first;
    }
    return found->second;
}

}  // namespace veltrim
