#include "presentation/main_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "fonts.h"
#include "image_gate.h"
#include "palette.h"
#include "presentation/device_area.h"
#include "presentation/peripherals_menu.h"
#include "presentation/profiles_menu.h"
#include "presentation/shared/button.h"
#include "presentation/shared/clickable.h"
#include "presentation/shared/gaussian_blur.h"
#include "presentation/shared/icons.h"
#include "presentation/shared/save_button.h"
#include "presentation/shared/spinner.h"
#include "presentation/shared/window_buttons.h"
#include "version_reader.h"

namespace veltrim {

namespace {

constexpr int kGap = 16;
constexpr int kVersionInset = 16;
constexpr int kProfilesMargin = 16;
constexpr int kRefreshInset = 16;
constexpr int kRefreshSize = 32;
constexpr int kSetToDefaultLift = 32;
constexpr int kCornerTap = 32;
// The empty state's spinner: a neutral progress colour like the toolkit default, not the accent.
constexpr QRgb kNeutralProgress = 0xFF2196F3;

QLabel* makeLabel(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(labelPalette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The normal layout's bottom layer: the background image over the whole window. Presses that
// nothing above took (an empty stretch of the device page, say) fall through to it, as they
// would to the title strip beneath: inside the strip's area, the strip handles them and what
// follows them.
class NormalLayout : public QWidget {
public:
    NormalLayout(BackgroundImages* background, QWidget* parent)
        : QWidget(parent), _background(background) {
        setObjectName(QStringLiteral("normalLayout"));
    }

    void setTitleStrip(TitleStrip* strip) { _strip = strip; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (_background == nullptr) return;
        const QImage& cover = _background->cover();
        if (cover.isNull()) return;
        QPainter painter(this);
        painter.drawImage(event->rect(), cover, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        _toStrip = _strip != nullptr && _strip->geometry().contains(event->position().toPoint()) &&
                   _strip->handle(event);
        if (_toStrip) return event->accept();
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (_toStrip && _strip->handle(event)) return event->accept();
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool toStrip = std::exchange(_toStrip, false);
        if (toStrip && _strip->handle(event)) return event->accept();
        QWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (_strip != nullptr && _strip->geometry().contains(event->position().toPoint()) &&
            _strip->handle(event)) {
            return event->accept();
        }
        QWidget::mouseDoubleClickEvent(event);
    }

private:
    BackgroundImages* _background;
    TitleStrip* _strip = nullptr;
    bool _toStrip = false;
};

}  // namespace

// The 32 x 32 refresh control: the accent refresh icon, or an accent spinner while refreshing.
class RefreshControl : public Clickable {
public:
    RefreshControl(std::function<void()> onTap, QWidget* parent)
        : Clickable(std::move(onTap), parent),
          _spinner(new Spinner(QColor::fromRgba(ui::palette::kAccent), 2.0, this)) {
        setObjectName(QStringLiteral("refreshControl"));
        setFixedSize(kRefreshSize, kRefreshSize);
        _spinner->setObjectName(QStringLiteral("refreshControlSpinner"));
        _spinner->setFixedSize(kRefreshSize, kRefreshSize);
        _spinner->hide();
    }

    void setRefreshing(bool refreshing) {
        _spinner->setVisible(refreshing);
        update();
    }
    Spinner* spinner() const { return _spinner; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_spinner->isVisible()) return;
        QPainter painter(this);
        paintIcon(painter, Icon::refresh, QRectF(rect()), QColor::fromRgba(ui::palette::kAccent));
        if (focusRingShown()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor::fromRgba(ui::palette::kWhite), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }

private:
    Spinner* _spinner;
};

// ---- BackgroundImages ------------------------------------------------------------------------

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

void BackgroundImages::setIndex(int index) {
    _index = ((index % kCount) + kCount) % kCount;
}

const QImage& BackgroundImages::cover() {
    // Until the first frame is on screen the layout shows the background colour; the image (and
    // the panels' blur of it) comes with the next frame.
    static const QImage none;
    if (!ImageGate::instance().isOpen()) return none;
    const QSize size = _surface->size();
    if (_coverIndex == _index && _coverSize == size) return _cover;
    _coverIndex = _index;
    _coverSize = size;
    _blurred.clear();
    // The old cover goes before the new one is made.
    _cover = QImage();
    _scaled = QImage();
    if (!_originals[_index]) {
        // Only the image shown is kept decoded (a full-size image is 8 MiB); another is decoded
        // again when it comes back.
        for (auto& kept : _originals) kept.reset();
        QImage original(filePath(_index));
        // Opaque RGB32 is drawn and blurred as it is; anything else becomes premultiplied ARGB,
        // converted in place.
        if (original.format() != QImage::Format_RGB32 &&
            original.format() != QImage::Format_ARGB32_Premultiplied) {
            original = std::move(original).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        _originals[_index] = std::move(original);
    }
    const QImage& original = *_originals[_index];
    if (original.isNull() || size.isEmpty()) return _cover;
    // Scaled to cover; the middle of it is the cover, a view into the scaled image rather than
    // a copy of it (a window-sized image is 4 MiB or more).
    QImage scaled = original.scaled(size, Qt::KeepAspectRatioByExpanding,
                                    Qt::SmoothTransformation);
    // Grained at the size shown, which no scaling averages away afterwards.
    addGrain(scaled);
    if (scaled.size() == size) {
        _cover = std::move(scaled);
        return _cover;
    }
    _scaled = std::move(scaled);
    const int left = (_scaled.width() - size.width()) / 2;
    const int top = (_scaled.height() - size.height()) / 2;
    _cover = QImage(_scaled.constScanLine(top) + left * (_scaled.depth() / 8), size.width(),
                    size.height(), _scaled.bytesPerLine(), _scaled.format());
    return _cover;
}

QImage BackgroundImages::blurred(const QRect& area, double sigma) {
    const QImage& image = cover();
    if (image.isNull()) return {};
    const auto key = std::make_tuple(area.x(), area.y(), area.width(), area.height(), sigma);
    auto found = _blurred.find(key);
    if (found == _blurred.end()) {
        // A few panels at a time; a resize or another image clears the cache (in cover()).
        found = _blurred.emplace(key, gaussianBlur(image, area, sigma)).first;
    }
    return found->second;
}

// ---- MainScreen ------------------------------------------------------------------------------

MainScreen::MainScreen(std::optional<QString> errorText, QWidget* parent)
    : QWidget(parent), _errorText(std::move(errorText)) {
    setObjectName(QStringLiteral("mainScreen"));
    _listenerToken = AppState::instance().addListener([this] { _setStateListener(); });
    rebuild();
}

MainScreen::~MainScreen() {
    AppState::instance().removeListener(_listenerToken);
}

QWidget* MainScreen::refreshControl() const {
    return _refreshControl;
}

void MainScreen::_setStateListener() {
    // Coalesced and deferred: notifications arrive from inside AppState, which must not see its
    // listener list touched by what a rebuild does.
    if (_rebuildRequested) return;
    _rebuildRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _rebuildRequested = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void MainScreen::rebuild() {
    View next = View::devices;
    if (_errorText) {
        next = View::error;
    } else {
        const auto& peripherals = AppState::instance().peripherals();
        if (!peripherals || peripherals->empty()) next = View::empty;
    }

    if (!_content || next != _view) {
        _clearContent();
        _view = next;
        switch (next) {
            case View::error:
                _buildError();
                break;
            case View::empty:
                _buildEmpty();
                break;
            case View::devices:
                _buildDevices();
                break;
        }
        _content->setGeometry(rect());
        _content->show();
    }

    if (_view == View::empty) {
        _refreshButton->setVisible(!_isRefreshing);
        _refreshSpinner->setVisible(_isRefreshing);
    } else if (_view == View::devices) {
        _updateDevices();
    }
    _layout();
}

void MainScreen::_clearContent() {
    delete _content;
    _content = nullptr;
    _refreshButton = nullptr;
    _refreshSpinner = nullptr;
    _errorLabel = nullptr;
    _errorScroll = nullptr;
    _titleStrip = nullptr;
    _windowButtons = nullptr;
    _deviceArea = nullptr;
    _peripheralsMenu = nullptr;
    _profilesMenu = nullptr;
    _refreshControl = nullptr;
    _setToDefault = nullptr;
    _setToDefaultFor = nullptr;
    _backgroundTap = nullptr;
    _versionLabel = nullptr;
    _background.reset();
}

void MainScreen::_buildError() {
    // Scrollable and selectable: a long failure text can be read whole and copied.
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("errorState"));
    auto* outer = new QVBoxLayout(_content);
    outer->setContentsMargins(0, 0, 0, 0);
    _errorScroll = new QScrollArea(_content);
    _errorScroll->setObjectName(QStringLiteral("errorScroll"));
    _errorScroll->setFrameShape(QFrame::NoFrame);
    _errorScroll->setWidgetResizable(true);
    _errorScroll->setAutoFillBackground(false);
    _errorScroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(_errorScroll);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(makeLabel(QStringLiteral("! Failed to initialize !"), ui::sectionTitleFont(),
                                ui::palette::kAccent, column),
                      0, Qt::AlignHCenter);
    layout->addSpacing(kGap);
    _errorLabel = makeLabel(*_errorText, ui::bodyFont(), ui::palette::kWhite, column);
    _errorLabel->setObjectName(QStringLiteral("errorText"));
    _errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _errorLabel->setCursor(Qt::IBeamCursor);
    _errorLabel->setFocusPolicy(Qt::StrongFocus);
    QPalette selection = _errorLabel->palette();
    selection.setColor(QPalette::Highlight, QColor::fromRgba(ui::palette::kAccent));
    selection.setColor(QPalette::HighlightedText, QColor::fromRgba(ui::palette::kWhite));
    _errorLabel->setPalette(selection);
    layout->addWidget(_errorLabel, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    _errorScroll->setWidget(column);
    column->setAutoFillBackground(false);
}

void MainScreen::_buildEmpty() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(makeLabel(QStringLiteral("No devices :("), ui::sectionTitleFont(),
                                ui::palette::kWhite, _content),
                      0, Qt::AlignHCenter);
    column->addSpacing(kGap);
    _refreshButton = new Button(
        QStringLiteral("Refresh"), [this] { _delayedForceRefresh(); }, true, _content);
    _refreshButton->setObjectName(QStringLiteral("refreshButton"));
    column->addWidget(_refreshButton, 0, Qt::AlignHCenter);
    _refreshSpinner = new Spinner(QColor::fromRgba(kNeutralProgress), 4.0, _content);
    _refreshSpinner->setObjectName(QStringLiteral("refreshSpinner"));
    column->addWidget(_refreshSpinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void MainScreen::_buildDevices() {
    // The layers from the bottom up; the menus come with the first update.
    _background = std::make_unique<BackgroundImages>(this);
    _background->setIndex(_backgroundIndex);
    auto* normalLayout = new NormalLayout(_background.get(), this);
    _content = normalLayout;
    if (!ImageGate::instance().isOpen()) {
        ImageGate::instance().whenOpen(_content, [content = _content] {
            content->update();
            for (auto* panel : content->findChildren<BlurContainer*>()) panel->update();
        });
    }

    _titleStrip = new TitleStrip(_content);
    normalLayout->setTitleStrip(_titleStrip);
    _windowButtons = new WindowButtons(_content);
    _deviceArea = new DeviceArea(_content);
    _refreshControl = new RefreshControl([this] { _delayedForceRefresh(); }, _content);
    // Invisible and pointer only: no focus, no hand.
    _backgroundTap = new Clickable([this] { _nextBackground(); }, _content);
    _backgroundTap->setFocusPolicy(Qt::NoFocus);
    _backgroundTap->unsetCursor();
    _backgroundTap->setObjectName(QStringLiteral("backgroundTap"));
    if (const std::optional<QString> version = VersionReader::versionText()) {
        _versionLabel = makeLabel(*version, ui::bodyFont(), ui::palette::kMuted, _content);
        _versionLabel->setObjectName(QStringLiteral("versionText"));
        _versionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void MainScreen::_updateDevices() {
    AppState& state = AppState::instance();

    // The device area: its page is kept while the kind stays.
    const auto selectedPeripheral = state.selectedPeripheral();
    _deviceArea->showPeripheral(selectedPeripheral);

    // The peripherals menu, built afresh when the list's text changes. A menu in place was built
    // from the text read last, so it goes exactly when the text read now differs.
    const bool peripheralsChanged = _peripheralsText.update(state.peripherals().get());
    if (_peripheralsMenu == nullptr || peripheralsChanged) {
        delete _peripheralsMenu;
        _peripheralsMenu = new PeripheralsMenu(QString::fromStdString(_peripheralsText.text()),
                                               _background.get(), _content);
        _peripheralsMenu->show();
    } else {
        _peripheralsMenu->rebuild();
    }

    // The profiles menu, only with several profiles; built afresh when the list's text changes.
    if (state.singleProfile() == false) {
        const bool profilesChanged = _profilesText.update(state.profiles().get());
        if (_profilesMenu == nullptr || profilesChanged) {
            delete _profilesMenu;
            _profilesMenu = new ProfilesMenu(QString::fromStdString(_profilesText.text()),
                                             _background.get(), _content);
            _profilesMenu->show();
        } else {
            _profilesMenu->rebuild();
        }
    } else if (_profilesMenu != nullptr) {
        delete _profilesMenu;
        _profilesMenu = nullptr;
    }

    _refreshControl->setRefreshing(_isRefreshing);

    // "Set to default": for an unlocked selected profile and a selected peripheral, acting on the
    // peripheral selected when the screen was built.
    const auto selectedProfile = state.selectedProfile();
    const bool offered =
        selectedProfile != nullptr && !selectedProfile->isLocked() && selectedPeripheral != nullptr;
    _setToDefaultFor = offered ? selectedPeripheral : nullptr;
    if (offered && _setToDefault == nullptr) {
        _setToDefault = new SaveButton(QStringLiteral("Set to default"), {}, _content);
        _setToDefault->setObjectName(QStringLiteral("setToDefaultButton"));
        _setToDefault->show();
    } else if (!offered && _setToDefault != nullptr) {
        delete _setToDefault;
        _setToDefault = nullptr;
    }
    if (_setToDefault != nullptr) {
        _setToDefault->setOnTap([peripheral = _setToDefaultFor] {
            AppState::instance().updateCurrentProfileFor(peripheral, true).detach();
        });
    }
}

void MainScreen::_layout() {
    if (_content) _content->setGeometry(rect());
    const int w = width();
    const int h = height();

    if (_errorLabel) {
        // Wrap only what does not fit: a short text keeps its own width and stays centred.
        const int available = qMax(0, w - 2 * kGap);
        _errorLabel->setWordWrap(false);
        const int natural = _errorLabel->sizeHint().width();
        _errorLabel->setWordWrap(natural > available);
        _errorLabel->setFixedWidth(qMin(natural, available));
    }
    if (_view != View::devices) return;

    const int strip = WindowFrame::titleBarHeight();
    _titleStrip->setGeometry(0, 0, std::max(0, w - _windowButtons->width()), strip);
    _windowButtons->move(w - _windowButtons->width(), 0);
    _deviceArea->setGeometry(kMenuWidth, 0, std::max(0, w - kMenuWidth), h);
    if (_peripheralsMenu) {
        _peripheralsMenu->adjustSize();
        _peripheralsMenu->move(0, (h - _peripheralsMenu->height()) / 2);
    }
    if (_profilesMenu) {
        _profilesMenu->setMaximumPanelWidth(std::max(0, w - 2 * kProfilesMargin));
        _profilesMenu->move((w - _profilesMenu->width()) / 2, 0);
    }
    _refreshControl->move(kRefreshInset, kRefreshInset);
    if (_setToDefault) {
        const int areaWidth = std::max(0, w - kMenuWidth);
        _setToDefault->move(kMenuWidth + (areaWidth - _setToDefault->width()) / 2,
                            h - kSetToDefaultLift - _setToDefault->height());
    }
    _backgroundTap->setGeometry(w - kCornerTap, h - kCornerTap, kCornerTap, kCornerTap);
    if (_versionLabel) {
        _versionLabel->adjustSize();
        _versionLabel->move(kVersionInset, h - kVersionInset - _versionLabel->height());
    }
    _stackLayers();
}

void MainScreen::_stackLayers() {
    // From the bottom layer up, whatever was created when. A widget's place among its siblings is
    // its place in the parent's child list; raising costs a repaint, so only when out of order.
    // The window buttons belong with the title strip, under the device area, but the pointer
    // passes through the empty parts of a device page and nothing of one lies in that corner: a
    // widget gets no pointer through a sibling above it, so the buttons go just above the area.
    // (The strip's own presses fall through to the normal layout, which hands them on.)
    QWidget* const layers[] = {_titleStrip,      _deviceArea,    _windowButtons,
                               _peripheralsMenu, _profilesMenu,  _refreshControl,
                               _setToDefault,    _backgroundTap, _versionLabel};
    const QObjectList& children = _content->children();
    auto place = children.cbegin();
    bool inOrder = true;
    for (QWidget* layer : layers) {
        if (layer == nullptr) continue;
        place = std::find(place, children.cend(), layer);
        if (place == children.cend()) {
            inOrder = false;
            break;
        }
    }
    if (inOrder) return;
    for (QWidget* layer : layers) {
        if (layer != nullptr) layer->raise();
    }
}

void MainScreen::_nextBackground() {
    _backgroundIndex = (_backgroundIndex + 1) % BackgroundImages::kCount;
    if (_background) _background->setIndex(_backgroundIndex);
    // The panels show the new image blurred behind them.
    if (_content) {
        for (auto* panel : _content->findChildren<BlurContainer*>()) panel->update();
        _content->update();
    }
}

void MainScreen::_delayedForceRefresh() {
    _isRefreshing = true;
    rebuild();
    // Tied to this screen: a screen gone before the wait ends starts nothing.
    QTimer::singleShot(std::chrono::milliseconds(kRefreshWaitMs), Qt::PreciseTimer, this, [this] {
        // Not waited for: the listener rebuilds the screen when the reload notifies.
        AppState::instance().reload().detach();
        _isRefreshing = false;
        rebuild();
    });
}

void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(ui::palette::kBackground));
}

void MainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layout();
}

}  // namespace veltrim
