#include "presentation/main_screen.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "fonts.h"
#include "palette.h"
#include "presentation/shared/button.h"
#include "presentation/shared/spinner.h"
#include "version_reader.h"

namespace veltrim {

namespace {

constexpr int kGap = 16;
constexpr int kVersionInset = 16;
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

MainScreen::MainScreen(std::optional<QString> errorText, QWidget* parent)
    : QWidget(parent), _errorText(std::move(errorText)) {
    setObjectName(QStringLiteral("mainScreen"));
    _listenerToken = AppState::instance().addListener([this] { _setStateListener(); });
    _rebuild();
}

MainScreen::~MainScreen() {
    AppState::instance().removeListener(_listenerToken);
}

void MainScreen::_setStateListener() {
    // Coalesced and deferred: notifications arrive from inside AppState, which must not see its
    // listener list touched by what a rebuild does.
    if (_rebuildRequested) return;
    _rebuildRequested = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildRequested = false;
        _rebuild();
    });
}

void MainScreen::_rebuild() {
    View next = View::devices;
    if (_errorText) {
        next = View::error;
    } else {
        const auto peripherals = AppState::instance().peripherals();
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
    }
    _layoutOverlays();
    update();
}

void MainScreen::_clearContent() {
    delete _content;
    _content = nullptr;
    _refreshButton = nullptr;
    _refreshSpinner = nullptr;
    _errorLabel = nullptr;
    _versionLabel = nullptr;
}

void MainScreen::_buildError() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("errorState"));
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(kGap, kGap, kGap, kGap);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(makeLabel(QStringLiteral("! Failed to initialize !"), ui::sectionTitleFont(),
                                ui::palette::kAccent, _content),
                      0, Qt::AlignHCenter);
    column->addSpacing(kGap);
    _errorLabel = makeLabel(*_errorText, ui::bodyFont(), ui::palette::kWhite, _content);
    _errorLabel->setObjectName(QStringLiteral("errorText"));
    _errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(_errorLabel, 0, Qt::AlignHCenter);
    column->addStretch(1);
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
    // The background colour and the version text; the menus and the device area come later.
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("normalLayout"));
    if (const std::optional<QString> version = VersionReader::versionText()) {
        _versionLabel = makeLabel(*version, ui::bodyFont(), ui::palette::kMuted, _content);
        _versionLabel->setObjectName(QStringLiteral("versionText"));
    }
}

void MainScreen::_layoutOverlays() {
    if (_errorLabel) {
        // Wrap only what does not fit: a short text keeps its own width and stays centred.
        const int available = qMax(0, width() - 2 * kGap);
        _errorLabel->setWordWrap(false);
        const int natural = _errorLabel->sizeHint().width();
        _errorLabel->setWordWrap(natural > available);
        _errorLabel->setFixedWidth(qMin(natural, available));
    }
    if (_versionLabel) {
        _versionLabel->adjustSize();
        _versionLabel->move(kVersionInset, height() - kVersionInset - _versionLabel->height());
    }
}

void MainScreen::_delayedForceRefresh() {
    _isRefreshing = true;
    _rebuild();
    // Tied to this screen: a screen gone before the wait ends starts nothing.
    QTimer::singleShot(std::chrono::milliseconds(kRefreshWaitMs), Qt::PreciseTimer, this, [this] {
        // Not waited for: the listener rebuilds the screen when the reload notifies.
        AppState::instance().reload().detach();
        _isRefreshing = false;
        _rebuild();
    });
}

void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(ui::palette::kBackground));
}

void MainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_content) _content->setGeometry(rect());
    _layoutOverlays();
}

}  // namespace veltrim
