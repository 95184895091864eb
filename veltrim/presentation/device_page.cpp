#include "presentation/device_page.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <algorithm>
#include <stdexcept>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "fonts.h"
#include "image_gate.h"
#include "palette.h"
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

}  // namespace

orrisk::Task<void> updateDevice(std::shared_ptr<orrisk::Peripheral> peripheral,
                                std::shared_ptr<const orrisk::Configuration> configuration) {
    if (!orrisk::peripheralsManager) throw std::logic_error("No peripherals manager");
    co_await orrisk::peripheralsManager->update(peripheral, std::move(configuration));
    AppState::instance().updateCurrentProfileFor(peripheral).detach();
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

void DevicePicture::setImage(const QString& relativePath) {
    if (relativePath == _image) return;
    _image = relativePath;
    _pixmap = QPixmap();
    _file = imagePath(relativePath.section(QLatin1Char('/'), -1));
    // The size is in the file's header: the page is laid out before the picture is decoded,
    // which waits for the first frame at start-up.
    _pixelSize = QImageReader(_file).size();
    ImageGate::instance().whenOpen(this, [this, relativePath] {
        if (relativePath != _image) return;
        load();
        update();
    });
}

void DevicePicture::load() {
    // Drawn at half its pixel size, the picture needs all its pixels only at 200 %: below that it
    // is kept scaled down once to what the screen shows (a quarter of the memory at 100 %, and
    // no smooth scaling at every paint).
    const qreal ratio = std::min(devicePixelRatioF(), kPictureScale);
    const QString key = _file + QLatin1Char('@') + QString::number(ratio);
    _loadedRatio = ratio;
    if (QPixmapCache::find(key, &_pixmap)) return;
    QImage image(_file);
    if (image.isNull()) {
        _pixmap = QPixmap();
        return;
    }
    if (ratio < kPictureScale) {
        image = image.scaled((QSizeF(image.size()) * (ratio / kPictureScale)).toSize(),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    _pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, _pixmap);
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
    if (_pixmap.isNull()) return;
    // Moved to a screen with more pixels: decoded again at its finer size.
    if (_loadedRatio < kPictureScale && devicePixelRatioF() > _loadedRatio) load();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(drawnRect(), _pixmap, QRectF(_pixmap.rect()));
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
        [onChangeEnd = std::move(onChangeEnd)](double v) { onChangeEnd(std::llround(v)); });
}

ModeDropdown::ModeDropdown(QWidget* panel, QBoxLayout* layout, int index)
    : _panel(panel), _layout(layout), _index(index) {}

void ModeDropdown::set(const std::vector<std::string>& modes, const std::string& mode,
                       std::function<void(const std::string&)> onSelected) {
    QStringList options;
    for (const std::string& name : modes) options << QString::fromStdString(name);
    if (!_dropdown || _key != mode) {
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

std::vector<double> toSliderValues(const std::vector<std::int64_t>& values) {
    return {values.begin(), values.end()};
}

}  // namespace veltrim::device_page
