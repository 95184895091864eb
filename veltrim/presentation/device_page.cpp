#include "presentation/device_page.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/undo_history.h"
#include "application/user_changes.h"
#include "fonts.h"
#include "image_gate.h"
#include "image_work.h"
#include "palette.h"
#include "utils/limits.h"
#include "vt_dropdown.h"
#include "vt_slider.h"

namespace veltrim::device_page {

namespace {

// The pictures are drawn at twice their size on screen.
constexpr double kPictureScale = 2;

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kWhite));
    label->setPalette(labelPalette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// <executable dir>/data/resources/<relative path>.
QString resourcePath(const QString& relativePath) {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/resources/") + relativePath);
}

// Ends the undo step of a held press once the pointer is released: a press held without a drag
// ends in nothing of its own. Queued, so that a drag's end is still part of the step.
class PointerReleaseWatch : public QObject {
public:
    static void install() {
        static PointerReleaseWatch* watch = nullptr;
        if (watch == nullptr && qApp != nullptr) {
            watch = new PointerReleaseWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            QMetaObject::invokeMethod(
                this, [] { UndoHistory::instance().closeOpenStep(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

orrisk::Task<void> updateDevice(std::shared_ptr<orrisk::Peripheral> peripheral,
                                std::shared_ptr<const orrisk::Configuration> configuration) {
    if (!orrisk::peripheralsManager) throw std::logic_error("No peripherals manager");
    // The user's change: one step of the undo history. A slider held down reports its press
    // before the drag that follows: the two are one step.
    const bool pointerHeld = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    if (pointerHeld) PointerReleaseWatch::install();
    co_await user_changes::changeDevice(std::move(peripheral), std::move(configuration),
                                        pointerHeld);
}

QString imagePath(const QString& fileName) {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/resources/assets/images/") + fileName);
}

QLabel* makeSectionTitle(const QString& text, QWidget* parent) {
    return makeLabel(text, ui::sectionTitleFont(), parent);
}

QLabel* makeTitle(const QString& text, QWidget* parent) {
    return makeLabel(text, ui::titleFont(), parent);
}

DevicePage::DevicePage(QWidget* parent)
    : DeviceScreen(parent), _picture(new DevicePicture(this)) {}

bool DevicePage::event(QEvent* event) {
    // A panel's content changed size (a mode with other sliders): lay the page out again.
    if (event->type() == QEvent::LayoutRequest) layoutPanels();
    return DeviceScreen::event(event);
}

void DevicePage::resizeEvent(QResizeEvent* event) {
    DeviceScreen::resizeEvent(event);
    layoutPanels();
}

int DevicePage::sideColumnWidth() const {
    return std::min(kSideColumnWidth, width() / 3);
}

OverhangLabel::OverhangLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(ui::sectionTitleFont());
    QPalette labelPalette = palette();
    labelPalette.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kWhite));
    setPalette(labelPalette);
    setTextFormat(Qt::PlainText);
}

QSize OverhangLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

QSize OverhangLabel::minimumSizeHint() const {
    return sizeHint();
}

QMargins OverhangLabel::overhang() const {
    const int needed = fontMetrics().horizontalAdvance(text()) + 2;
    return {0, 0, std::max(0, needed - _placement.slot().width()), 0};
}

void OverhangLabel::refit() {
    _placement.place(overhang());
}

bool OverhangLabel::event(QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    const bool result = QLabel::event(event);
    if (moved) _placement.geometryChanged(overhang());
    return result;
}

DevicePicture::DevicePicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DevicePicture::renditionFor(const QString& relativePath, qreal ratio) {
    if (ratio > 1) return relativePath;
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return relativePath.left(slash + 1) + QStringLiteral("1x") + relativePath.mid(slash);
}

void DevicePicture::setImage(const QString& relativePath) {
    if (relativePath == _image) return;
    _image = relativePath;
    release();
    // The size is in the file's header: the page is laid out before the picture is decoded,
    // which waits for the first frame at start-up.
    _pixelSize = QImageReader(resourcePath(relativePath)).size();
    ImageGate::instance().whenOpen(this, [this] { update(); });
    // A page that is to be shown has its picture decoded on the image thread meanwhile.
    if (isVisibleTo(window())) prepare();
}

void DevicePicture::release() {
    _pixmap = QPixmap();
    _loadedRatio = 0;
    _preparation.reset();
}

void DevicePicture::hideEvent(QHideEvent* event) {
    // Hidden with its page (or with the window): decoded again when painted next.
    QWidget::hideEvent(event);
    release();
}

void DevicePicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_pixmap.isNull()) prepare();
}

qreal DevicePicture::decodedRatio() const {
    return std::min(devicePixelRatioF(), kPictureScale);
}

namespace {

// The rendition with the fewest pixels that still has all the screen shows, decoded at exactly
// those (`shown`): the 1x file as it is at 100 %, the 2x file scaled down once while decoded
// between 100 % and 200 % (no smooth scaling at every paint). Pure image work.
QImage decodePicture(const QStringList& files, QSize shown) {
    for (const QString& file : files) {
        QImageReader reader(file);
        const QSize size = reader.size();
        if (!size.isValid()) continue;
        if (size != shown) reader.setScaledSize(shown);
        QImage image = reader.read();
        if (!image.isNull()) return image;
    }
    return {};
}

}  // namespace

QStringList DevicePicture::files(qreal ratio) const {
    return {resourcePath(renditionFor(_image, ratio)), resourcePath(_image)};
}

QSize DevicePicture::shownPixels(qreal ratio) const {
    return (QSizeF(_pixelSize) * (ratio / kPictureScale)).toSize();
}

void DevicePicture::prepare() {
    if (_pixelSize.isEmpty()) return;
    const qreal ratio = decodedRatio();
    if (_preparation && _preparation->ratio == ratio) return;
    _preparation =
        Preparation{ratio, image_work::start([files = files(ratio), shown = shownPixels(ratio)] {
                        return decodePicture(files, shown);
                    })};
}

void DevicePicture::load() {
    const qreal ratio = decodedRatio();
    _loadedRatio = ratio;
    _pixmap = QPixmap();
    std::optional<Preparation> prepared = std::exchange(_preparation, std::nullopt);
    if (_pixelSize.isEmpty()) return;
    QImage image;
    if (prepared && prepared->ratio == ratio) {
        // Waited for when not done yet; a failure on the image thread is tried again here.
        try {
            image = prepared->decoded.get();
        } catch (const std::exception&) {
        }
    }
    if (image.isNull()) image = decodePicture(files(ratio), shownPixels(ratio));
    if (!image.isNull()) _pixmap = QPixmap::fromImage(std::move(image));
}

QSizeF DevicePicture::naturalSize() const {
    return QSizeF(_pixelSize) / kPictureScale;
}

void DevicePicture::setPlacement(QPointF centre, QSizeF fit) {
    _centre = centre;
    _fit = fit;
    update();
}

QRectF DevicePicture::drawnRect() const {
    QSizeF size = naturalSize();
    if (size.isEmpty()) return {};
    if (size.width() > _fit.width() || size.height() > _fit.height()) {
        size = size.scaled(_fit.expandedTo(QSizeF(1, 1)), Qt::KeepAspectRatio);
    }
    return {_centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void DevicePicture::paintEvent(QPaintEvent*) {
    if (_image.isEmpty() || !ImageGate::instance().isOpen()) return;
    // Not decoded yet, or moved to a screen with more pixels: decoded at its size.
    if (_loadedRatio == 0 || (_loadedRatio < kPictureScale && devicePixelRatioF() > _loadedRatio)) {
        load();
    }
    QPainter painter(this);
    paintOnto(painter, QPoint());
}

void DevicePicture::paintOnto(QPainter& painter, QPoint offset) const {
    if (_pixmap.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(drawnRect().translated(offset), _pixmap, QRectF(_pixmap.rect()));
    painter.restore();
}

int panelHeight(QWidget* panel, int width) {
    QLayout* layout = panel->layout();
    if (!layout) return panel->sizeHint().height();
    layout->activate();
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    return std::max(wanted, panel->minimumHeight());
}

void chainTabOrder(const std::vector<QWidget*>& widgets) {
    // Already in this order (a rebuild that made no control anew): nothing to do.
    bool ordered = true;
    QWidget* last = nullptr;
    for (QWidget* widget : widgets) {
        if (!widget) continue;
        if (last && last->nextInFocusChain() != widget &&
            last->nextInFocusChain() != widget->focusProxy()) {
            ordered = false;
            break;
        }
        last = widget->focusProxy() ? widget->focusProxy() : widget;
    }
    if (ordered) return;
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (!widget) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

QVBoxLayout* addSection(QBoxLayout* layout, int topGap, int spacing) {
    auto* section = new QVBoxLayout;
    section->setContentsMargins(0, topGap, 0, 0);
    section->setSpacing(spacing);
    layout->addLayout(section);
    return section;
}

SliderSection::SliderSection(const QString& title, QWidget* panel, QBoxLayout* layout, int topGap,
                             Qt::Alignment titleAlignment)
    : _title(makeSectionTitle(title, panel)),
      _slider(new ui::VTSlider(ui::SliderAxis::horizontal, panel)),
      _section(addSection(layout, topGap)),
      _topGap(topGap) {
    _slider->setShowLabels(true);
    // "POLLING RATE" is read out as "Polling rate".
    _slider->setAccessibleName(title.left(1) + title.mid(1).toLower());
    _section->addWidget(_title, 0, titleAlignment);
    _section->addWidget(_slider);
}

void showSection(QVBoxLayout* section, int topGap, bool shown) {
    section->setContentsMargins(0, shown ? topGap : 0, 0, 0);
    for (int i = 0; i < section->count(); ++i) {
        if (QWidget* widget = section->itemAt(i)->widget()) widget->setVisible(shown);
    }
}

void SliderSection::set(const std::vector<std::int64_t>& values,
                        std::optional<std::int64_t> current) {
    const bool shown = !values.empty();
    showSection(_section, _topGap, shown);
    if (!shown) return;
    _slider->setValues(toSliderValues(values));
    _slider->setInitialValue(current ? std::optional<double>(double(*current)) : std::nullopt);
}

void SliderSection::setTopGap(int gap) {
    _topGap = gap;
    if (_title->isVisibleTo(_title->parentWidget())) showSection(_section, _topGap, true);
}

void SliderSection::setOnChangeEnd(std::function<void(std::int64_t)> onChangeEnd) {
    _slider->setOnChangeEnd(
        [onChangeEnd = std::move(onChangeEnd)](double v) { onChangeEnd(toInteger(v)); });
}

ModeDropdown::ModeDropdown(QWidget* panel, QBoxLayout* layout, int index)
    : _panel(panel), _layout(layout), _index(index) {}

void ModeDropdown::set(const std::vector<std::string>& modes, const std::string& mode,
                       std::function<void(const std::string&)> onSelected) {
    QStringList options;
    for (const std::string& name : modes) options << QString::fromStdString(name);
    // Keyed by the mode; a dropdown showing another mode than the one stored (a choice undone
    // before any rebuild showed it) is made afresh too, so it shows what the device holds.
    if (!_dropdown || _key != mode || _dropdown->selectedOption() != QString::fromStdString(mode)) {
        // A new identity key: a fresh dropdown, whose selection is the stored mode.
        const bool hadFocus = _dropdown && _dropdown->hasFocus();
        const Qt::FocusReason reason = _dropdown && _dropdown->focusRingShown()
                                           ? Qt::OtherFocusReason
                                           : Qt::MouseFocusReason;
        if (_dropdown) {
            // Later, not now: the rebuild may come from inside the old dropdown's own handler.
            _layout->removeWidget(_dropdown);
            _dropdown->hide();
            _dropdown->deleteLater();
        }
        _dropdown = new ui::VTDropdown(options, QString::fromStdString(mode), _panel);
        _dropdown->setObjectName(QStringLiteral("modeDropdown"));
        _dropdown->setAccessibleName(QStringLiteral("Lighting mode"));
        _dropdown->setFixedWidth(256);
        _layout->insertWidget(_index, _dropdown, 0, Qt::AlignLeft);
        _dropdown->show();
        // The focus stays where the user had it, with a ring only if it had one.
        if (hadFocus) _dropdown->setFocus(reason);
        _key = mode;
    } else {
        _dropdown->setOptions(options);
        _dropdown->setSelectedOption(QString::fromStdString(mode));
    }
    _dropdown->setOnSelected(
        [onSelected = std::move(onSelected)](const QString& option) {
            onSelected(option.toStdString());
        });
}

std::vector<std::string> modeNames(const orrisk::PeripheralRGBOptions& options) {
    std::vector<std::string> names;
    for (const auto& mode : options.modes()) names.push_back(mode->name());
    return names;
}

std::vector<std::int64_t> steppedRange(std::int64_t min, std::int64_t max, std::int64_t step,
                                       const std::string& what) {
    orrisk::limits::checkSliderRange(min, max, step, what);
    orrisk::limits::checkInt32(min, what + " minimum");
    orrisk::limits::checkInt32(max, what + " maximum");
    std::vector<std::int64_t> values;
    if (max < min) return values;
    // Counted rather than stepped past max: no sum can leave the 64-bit range.
    const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    const std::uint64_t count = span / static_cast<std::uint64_t>(step) + 1;
    values.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        values.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(min) +
                                                   i * static_cast<std::uint64_t>(step)));
    }
    return values;
}

std::int64_t toInteger(double value) {
    // llround has no defined result at or beyond 2^63 (nor for NaN).
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(value);
}

std::vector<double> toSliderValues(const std::vector<std::int64_t>& values) {
    return {values.begin(), values.end()};
}

}  // namespace veltrim::device_page
