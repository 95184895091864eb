#include "presentation/main_screen.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QtMath>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "application/undo_history.h"
#include "application/user_changes.h"
#include "fonts.h"
#include "image_gate.h"
#include "palette.h"
#include "platform/process_memory.h"
#include "presentation/device_area.h"
#include "presentation/device_screen.h"
#include "presentation/normal_layout.h"
#include "presentation/peripherals_menu.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles_menu.h"
#include "presentation/refresh_control.h"
#include "presentation/shared/button.h"
#include "presentation/shared/clickable.h"
#include "presentation/shared/menu_button.h"
#include "presentation/shared/notice.h"
#include "presentation/shared/save_button.h"
#include "presentation/shared/spinner.h"
#include "presentation/profiles/keep_profile_toggle.h"
#include "presentation/shared/tab_order.h"
#include "presentation/shared/title_strip.h"
#include "presentation/shared/undo_toast.h"
#include "presentation/shared/window_buttons.h"
#include "callback_guard.h"
#include "version_reader.h"
#include "vt_popup.h"

namespace veltrim {

namespace {

constexpr int kGap = 16;
constexpr int kVersionInset = 16;
constexpr int kProfilesMargin = 16;
constexpr int kRefreshInset = 16;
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

}  // namespace

// ---- MainScreen ------------------------------------------------------------------------------

MainScreen::MainScreen(std::optional<QString> errorText, QWidget* parent)
    : QWidget(parent), _errorText(std::move(errorText)) {
    setObjectName(QStringLiteral("mainScreen"));
    _listenerToken = AppState::instance().addListener([this] { _setStateListener(); });
    rebuild();
    // F5 refreshes as the refresh control does, wherever the focus is in the window; not while
    // a popup holds the screen, nor over a start-up failure.
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refreshKey->setContext(Qt::WindowShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        if (_view == View::error || _isRefreshing) return;
        if (dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(this)) != nullptr) return;
        _delayedForceRefresh();
    });
    _notice = new Notice(this);
    connect(_notice, &Notice::posted, this, [this] { _placeNotice(); });
    notices::setNotice(_notice);
    _toast = new UndoToast(this);
    _toast->setOnAction([](UndoToast::Offer offer) {
        auto& history = UndoHistory::instance();
        (offer == UndoToast::Offer::undo ? history.undo() : history.redo()).detach();
    });
    connect(_toast, &UndoToast::changed, this, [this] { _placeNotice(); });
    undo_toasts::attach(_toast);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Z),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                     QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const bool redo = keys != QKeySequence(Qt::CTRL | Qt::Key_Z);
        connect(shortcut, &QShortcut::activated, this, [this, redo] { _undoOrRedo(redo); });
    }
    // What a control's callback throws is reported there too, not thrown out of Qt's handler.
    ui::setCallbackErrorHandler(&notices::report);
}

MainScreen::~MainScreen() {
    AppState::instance().removeListener(_listenerToken);
    notices::unsetNotice(_notice);
    undo_toasts::detach(_toast);
    if (_imagesReleased) ImageGate::instance().open();
}

void MainScreen::_placeNotice() {
    if (_notice == nullptr) return;
    // Centred in the device area: the toast just above the place of "Set to default" (kept
    // free whether the button is shown or not, so the toast never moves under the pointer),
    // the notice above the toast while it shows.
    const int left = _view == View::devices ? kMenuWidth : 0;
    const int areaWidth = std::max(0, width() - left);
    int bottom = height() - kSetToDefaultLift -
                 (_setToDefault != nullptr ? _setToDefault->height() : Button::kHeight) - kGap;
    if (_toast != nullptr) {
        _toast->resize(_toast->sizeHint().boundedTo(QSize(areaWidth, UndoToast::kHeight)));
        _toast->move(left + (areaWidth - _toast->width()) / 2,
                     std::max(0, bottom - _toast->height()));
        _toast->raise();
        if (_toast->isVisible()) bottom -= _toast->height() + kGap / 2;
    }
    _notice->adjustSize();
    _notice->move(left + (areaWidth - _notice->width()) / 2,
                  std::max(0, bottom - _notice->height()));
    _notice->raise();
}

void MainScreen::_undoOrRedo(bool redo) {
    if (_view == View::error) return;
    if (ui::OverlayLayer::topmost(this) != nullptr) return;
    auto& history = UndoHistory::instance();
    (redo ? history.redo() : history.undo()).detach();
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
            // Not out of the event loop: a rebuild that fails is reported, the program runs on.
            try {
                rebuild();
            } catch (...) {
                notices::report(std::current_exception());
            }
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
    // The fade's old look draws the background as the layout does, with no buffer in between.
    _deviceArea->setUnderPainter([background = _background.get()](QPainter& painter) {
        const QImage& cover = background->cover();
        if (!cover.isNull()) painter.drawImage(QPointF(0, 0), cover);
    });
    _refreshControl = new RefreshControl([this] { _delayedForceRefresh(); }, _content);
    // Invisible and pointer only: no focus, no hand.
    _backgroundTap = new Clickable([this] { _nextBackground(); }, _content);
    _backgroundTap->setFocusPolicy(Qt::NoFocus);
    _backgroundTap->unsetCursor();
    _backgroundTap->setObjectName(QStringLiteral("backgroundTap"));
    _backgroundTap->setAccessibleName(QStringLiteral("Next background"));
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
        PeripheralsMenu* old = _peripheralsMenu;
        _peripheralsMenu = new PeripheralsMenu(QString::fromStdString(_peripheralsText.text()),
                                               _background.get(), _content);
        _peripheralsMenu->show();
        // The keyboard focus stays on the row it was on, before the old one goes.
        if (old != nullptr) _peripheralsMenu->takeFocusFrom(*old);
        delete old;
    } else {
        _peripheralsMenu->rebuild();
    }

    // The profiles menu, only with several profiles; built afresh when the list's text changes.
    if (state.singleProfile() == false) {
        const bool profilesChanged = _profilesText.update(state.profiles().get());
        if (_profilesMenu == nullptr || profilesChanged) {
            ProfilesMenu* old = _profilesMenu;
            _profilesMenu = new ProfilesMenu(QString::fromStdString(_profilesText.text()),
                                             _background.get(), _content);
            _profilesMenu->show();
            // The chip of the same profile (or "New Profile") keeps the keyboard focus.
            if (old != nullptr) _profilesMenu->takeFocusFrom(*old);
            delete old;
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
            user_changes::setToDefault(peripheral).detach();
        });
    }
    _orderTabStops();
}

void MainScreen::_orderTabStops() {
    // As the screen reads: the refresh control, the device page, the peripherals, the profiles,
    // "Set to default". Rebuilt parts would otherwise come last, wherever they are shown.
    std::vector<QWidget*> order{_refreshControl};
    const auto append = [&order](const std::vector<QWidget*>& widgets) {
        order.insert(order.end(), widgets.begin(), widgets.end());
    };
    if (_deviceArea != nullptr) append(tabStops(_deviceArea->page()));
    if (_peripheralsMenu != nullptr) {
        for (MenuButton* row : _peripheralsMenu->rows()) order.push_back(row);
    }
    if (_profilesMenu != nullptr) {
        for (ProfileChip* chip : _profilesMenu->chips()) order.push_back(chip);
        if (QWidget* newProfile = _profilesMenu->newProfileButton()) order.push_back(newProfile);
        if (QWidget* keep = _profilesMenu->keepToggle()) order.push_back(keep);
    }
    if (_setToDefault != nullptr) append(tabStops(_setToDefault));
    // While it shows, the toast's "Undo" comes last.
    if (_toast != nullptr) order.push_back(_toast->action());
    chainTabOrder(order);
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
    _placeNotice();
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
    _openImagesAfterThisFrame();
}

void MainScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // In the tray or minimised the program keeps nothing it can decode again: the background
    // and its blur go now, the device pictures with their own hiding. Shown again, the first
    // frame comes as at start-up, without images, and they follow in the next.
    if (_view != View::devices || _imagesReleased) return;
    if (ImageGate::instance().isOpen()) {
        _imagesReleased = true;
        ImageGate::instance().close();
    }
    if (_background) _background->release();
    // What was freed (here and by the pictures, whose hiding comes after this) goes back to the
    // system once the hiding is over.
    QMetaObject::invokeMethod(
        this, [] { platform::returnFreeMemory(); }, Qt::QueuedConnection);
}

void MainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame that brings the window back (paintEvent then lets the images follow); the
    // background is decoded on the image thread meanwhile.
    if (!_imagesReleased) return;
    if (_background) _background->prepare();
    update();
}

void MainScreen::_openImagesAfterThisFrame() {
    if (!_imagesReleased || _reopenQueued) return;
    _reopenQueued = true;
    // Runs once this paint is flushed: the first frame after showing holds no decoding.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _reopenQueued = false;
            if (!_imagesReleased || !isVisible()) return;
            _imagesReleased = false;
            ImageGate::instance().open();
            if (_content) {
                _content->update();
                for (auto* panel : _content->findChildren<BlurContainer*>()) panel->update();
            }
        },
        Qt::QueuedConnection);
}

void MainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layout();
}

}  // namespace veltrim
