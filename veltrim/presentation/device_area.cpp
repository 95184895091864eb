#include "presentation/device_area.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include "presentation/device_screen.h"

namespace veltrim {

namespace {

DeviceArea::Factory& testFactory() {
    static DeviceArea::Factory factory;
    return factory;
}

DeviceScreen* makePage(const std::shared_ptr<orrisk::Peripheral>& peripheral, QWidget* parent) {
    if (peripheral == nullptr) return nullptr;
    if (testFactory()) return testFactory()(peripheral, parent);
    return createDeviceScreen(peripheral, parent);
}

}  // namespace

void DeviceArea::setFactoryForTesting(Factory factory) {
    testFactory() = std::move(factory);
}

DeviceArea::DeviceArea(QWidget* parent) : QWidget(parent), _fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("deviceArea"));
    _fade->setDuration(kFadeMs);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toReal();
        if (_incoming) _incoming->setOpacity(_progress);
        update();
    });
    connect(_fade, &QVariantAnimation::finished, this, [this] {
        _progress = 1;
        _outgoing = QPixmap();
        // The effect costs a repaint through an offscreen buffer: only while fading.
        if (_page) _page->setGraphicsEffect(nullptr);
        _incoming = nullptr;
        update();
    });
}

std::optional<orrisk::PeripheralType> DeviceArea::kind() const {
    if (_page == nullptr) return std::nullopt;
    return _page->kind();
}

bool DeviceArea::isFading() const {
    return _fade->state() == QAbstractAnimation::Running;
}

void DeviceArea::showPeripheral(const std::shared_ptr<orrisk::Peripheral>& peripheral) {
    if (_page != nullptr && peripheral != nullptr && peripheral->type() == _page->kind()) {
        // The same kind: updated in place, no fade.
        _page->setPeripheral(peripheral);
        return;
    }
    if (_page == nullptr && peripheral == nullptr) return;

    DeviceScreen* next = makePage(peripheral, this);
    if (next == nullptr && _page == nullptr) return;  // still the empty area

    QPixmap outgoing;
    if (_page != nullptr) {
        if (isVisible()) outgoing = _page->grab();
        _outgoingAt = _page->pos();
        _page->hide();
        _page->deleteLater();
    }
    _page = next;
    if (_page != nullptr) {
        _page->setPeripheral(peripheral);
        placePage();
        _page->show();
    }
    startFade(std::move(outgoing));
}

void DeviceArea::startFade(QPixmap outgoing) {
    _fade->stop();
    _outgoing = std::move(outgoing);
    _incoming = nullptr;
    if (!isVisible()) {
        // Nothing is on screen to fade from (the main screen's first build, before the window's
        // first frame): the page shows at once, so that frame holds it.
        _outgoing = QPixmap();
        _progress = 1;
        return;
    }
    if (_page != nullptr) {
        _incoming = new QGraphicsOpacityEffect(_page);
        _incoming->setOpacity(0);
        _page->setGraphicsEffect(_incoming);
    }
    _progress = 0;
    _fade->start();
    update();
}

void DeviceArea::placePage() {
    if (_page == nullptr) return;
    // Full width; as tall as the page wants, up to the area, vertically centred.
    const QSize hint = _page->sizeHint();
    const int pageHeight = hint.isValid() ? std::min(hint.height(), height()) : height();
    _page->setGeometry(0, (height() - pageHeight) / 2, width(), pageHeight);
}

void DeviceArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePage();
}

void DeviceArea::paintEvent(QPaintEvent*) {
    if (_outgoing.isNull() || _progress >= 1) return;
    QPainter painter(this);
    painter.setOpacity(1.0 - _progress);
    painter.drawPixmap(_outgoingAt, _outgoing);
}

}  // namespace veltrim
