#include "presentation/background_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTimer>
#include <QtMath>
#include <chrono>
#include <exception>
#include <utility>

#include "image_gate.h"
#include "image_work.h"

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

QString resourcesDirectory() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/resources");
}

// Image `index` decoded to cover `pixels` at `ratio`, grained, and blurred for the panels. Pure
// image work: it runs on the image thread as well as on this one.
BackgroundImages::Decoded decodeCover(const QString& resources, int index, QSize pixels,
                                      qreal ratio) {
    BackgroundImages::Decoded decoded;
    const QDir folder(resources);
    decoded.rendition = BackgroundImages::renditionFor(pixels);
    QImage scaled = decodeCovering(
        folder.filePath(BackgroundImages::relativePath(index, decoded.rendition)), pixels);
    if (scaled.isNull() && decoded.rendition != BackgroundImages::kNamedRendition) {
        // A layout without the other sizes still has the named one.
        decoded.rendition = BackgroundImages::kNamedRendition;
        scaled = decodeCovering(folder.filePath(BackgroundImages::relativePath(index)), pixels);
    }
    if (scaled.isNull()) return decoded;
    // Opaque RGB32 is grained and blurred as it is; anything else becomes premultiplied ARGB,
    // converted in place.
    if (scaled.format() != QImage::Format_RGB32 &&
        scaled.format() != QImage::Format_ARGB32_Premultiplied) {
        scaled = std::move(scaled).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Grained at the pixels shown, which no scaling averages away afterwards.
    addGrain(scaled);
    // The middle of it is the cover: a view into the scaled image rather than a copy of it (a
    // window-sized image is 4 MiB or more), writable, so that setting its ratio copies nothing.
    // Its left edge on a multiple of four pixels keeps every row's start 32-bit aligned in
    // three bytes a pixel too.
    const int left = (scaled.width() - pixels.width()) / 2 / 4 * 4;
    const int top = (scaled.height() - pixels.height()) / 2;
    const auto middle = [&](QImage& whole) {
        if (whole.size() == pixels) return whole;
        return QImage(whole.scanLine(top) + left * (whole.depth() / 8), pixels.width(),
                      pixels.height(), whole.bytesPerLine(), whole.format());
    };
    decoded.blur = CoarseBlur(middle(scaled), BlurContainer::kDefaultBlur * ratio);
    // An opaque image is kept in three bytes a pixel, a quarter less memory, converted in place
    // (the buffer shrinks); drawing it costs about as much.
    if (scaled.format() == QImage::Format_RGB32) {
        scaled = std::move(scaled).convertToFormat(QImage::Format_RGB888);
    }
    if (scaled.size() == pixels) {
        decoded.cover = std::move(scaled);
    } else {
        decoded.scaled = std::move(scaled);
        decoded.cover = middle(decoded.scaled);
    }
    decoded.cover.setDevicePixelRatio(ratio);
    return decoded;
}

BackgroundImages::Preparation startDecoding(int index, QSize pixels, qreal ratio) {
    return {index, pixels, ratio,
            image_work::start([resources = resourcesDirectory(), index, pixels, ratio] {
                return decodeCover(resources, index, pixels, ratio);
            })};
}

// The start-up's preparation, until a cover takes it or kAheadKept has passed.
constexpr std::chrono::seconds kAheadKept{20};

std::optional<BackgroundImages::Preparation>& aheadOfTheScreens() {
    static std::optional<BackgroundImages::Preparation> preparation;
    return preparation;
}

// The preparation of `index` at `pixels` and `ratio` out of `slot`, when it is that one; another
// is dropped.
std::optional<BackgroundImages::Preparation> take(
    std::optional<BackgroundImages::Preparation>& slot, int index, QSize pixels, qreal ratio) {
    std::optional<BackgroundImages::Preparation> taken = std::exchange(slot, std::nullopt);
    if (taken && taken->index == index && taken->pixels == pixels && taken->ratio == ratio) {
        return taken;
    }
    return std::nullopt;
}

}  // namespace

void BackgroundImages::prepareAhead(int index, QSize pixels, qreal ratio) {
    if (pixels.isEmpty()) return;
    aheadOfTheScreens() = startDecoding(((index % kCount) + kCount) % kCount, pixels, ratio);
    // Not taken by then (a start without devices, a window on another screen): given back.
    if (QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(kAheadKept, QCoreApplication::instance(),
                           [] { aheadOfTheScreens().reset(); });
    }
}

QSize BackgroundImages::surfacePixels() const {
    const qreal ratio = _surface->devicePixelRatioF();
    return {qCeil(_surface->width() * ratio), qCeil(_surface->height() * ratio)};
}

void BackgroundImages::prepare() {
    const qreal ratio = _surface->devicePixelRatioF();
    const QSize pixels = surfacePixels();
    if (pixels.isEmpty()) return;
    if (!_cover.isNull() && _coverIndex == _index && _coverPixels == pixels &&
        _coverRatio == ratio) {
        return;
    }
    if (_preparation && _preparation->index == _index && _preparation->pixels == pixels &&
        _preparation->ratio == ratio) {
        return;
    }
    _preparation = startDecoding(_index, pixels, ratio);
}

const QImage& BackgroundImages::cover() {
    // Until the first frame is on screen the layout shows the background colour; the image (and
    // the panels' blur of it) comes with the next frame.
    static const QImage none;
    if (!ImageGate::instance().isOpen()) return none;
    const qreal ratio = _surface->devicePixelRatioF();
    const QSize pixels = surfacePixels();
    if (_coverIndex == _index && _coverPixels == pixels && _coverRatio == ratio) return _cover;
    // Made ahead, by this surface or for the start-up; waited for when not done yet.
    std::optional<Preparation> prepared = take(_preparation, _index, pixels, ratio);
    if (!prepared) prepared = take(aheadOfTheScreens(), _index, pixels, ratio);
    release();
    _coverIndex = _index;
    _coverPixels = pixels;
    _coverRatio = ratio;
    if (pixels.isEmpty()) return _cover;
    Decoded decoded;
    try {
        decoded = prepared ? prepared->decoded.get()
                           : decodeCover(resourcesDirectory(), _index, pixels, ratio);
    } catch (const std::exception&) {
        // Out of memory on the image thread: tried once more here, or left without a picture.
        if (prepared) decoded = decodeCover(resourcesDirectory(), _index, pixels, ratio);
    }
    _rendition = decoded.rendition;
    // The view goes before the image it shows (release()); here both come together.
    _scaled = std::move(decoded.scaled);
    _cover = std::move(decoded.cover);
    _panelBlur = std::move(decoded.blur);
    return _cover;
}

void BackgroundImages::release() {
    _blurred.clear();
    _panelBlur = CoarseBlur();
    _preparation.reset();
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
        // The panels' blur of the whole cover, made with it; another deviation is made here.
        if (_panelBlur.isNull() || _panelBlur.sigma() != sigma * ratio) {
            _panelBlur = CoarseBlur(image, sigma * ratio);
        }
        QImage blur = _panelBlur.area(pixels);
        blur.setDevicePixelRatio(ratio);
        found = _blurred.emplace(key, std::move(blur)).first;
    }
    return found->second;
}

}  // namespace veltrim
