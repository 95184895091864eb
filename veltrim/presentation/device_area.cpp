#include "presentation/device_area.h"

#include <QGraphicsOpacityEffect>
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
        if (_outgoing) _outgoing->setOpacity(1.0 - _progress);
    });
    connect(_fade, &QVariantAnimation::finished, this, [this] { endFade(); });
}

std::optional<orrisk::PeripheralType> DeviceArea::kind() const {
    if (_page == nullptr) return std::nullopt;
    return _page->kind();
}

bool DeviceArea::isFading() const {
    return _fade->state() == QAbstractAnimation::Running;
}

DeviceScreen* DeviceArea::pageFor(const std::shared_ptr<orrisk::Peripheral>& peripheral) {
    if (peripheral == nullptr) return nullptr;
    const auto kept = _pages.find(peripheral->type());
    if (kept != _pages.end()) return kept->second;
    DeviceScreen* page = makePage(peripheral, this);
    if (page != nullptr) {
        page->hide();
        _pages.emplace(peripheral->type(), page);
    }
    return page;
}

void DeviceArea::showPeripheral(const std::shared_ptr<orrisk::Peripheral>& peripheral) {
    if (_page != nullptr && peripheral != nullptr && peripheral->type() == _page->kind()) {
        // The same kind: updated in place, no fade.
        _page->setPeripheral(peripheral);
        return;
    }
    if (_page == nullptr && peripheral == nullptr) return;

    DeviceScreen* next = pageFor(peripheral);
    if (next == nullptr && _page == nullptr) return;  // still the empty area

    // A fade still running ends here: its page leaves at once.
    _fade->stop();
    endFade();
    DeviceScreen* leaving = _page;
    _page = next;
    if (_page != nullptr) {
        _page->setPeripheral(peripheral);
        placePage();
        _page->show();
        _page->raise();
    }
    startFade(leaving);
}

void DeviceArea::startFade(DeviceScreen* leaving) {
    if (!isVisible()) {
        // Nothing is on screen to fade from (the main screen's first build, before the window's
        // first frame): the page shows at once, so that frame holds it.
        if (leaving != nullptr) leaving->hide();
        return;
    }
    if (leaving != nullptr) {
        // The leaving page stays under the new one until the fade ends, and takes no more input.
        _leaving = leaving;
        _leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (QWidget* focus = _leaving->focusWidget(); focus != nullptr && focus->hasFocus()) {
            focus->clearFocus();
        }
        _outgoing = new QGraphicsOpacityEffect(_leaving);
        _outgoing->setOpacity(1);
        _leaving->setGraphicsEffect(_outgoing);
    }
    if (_page != nullptr) {
        _incoming = new QGraphicsOpacityEffect(_page);
        _incoming->setOpacity(0);
        _page->setGraphicsEffect(_incoming);
    }
    _progress = 0;
    _fade->start();
}

void DeviceArea::endFade() {
    _progress = 1;
    // The effects cost a repaint through an offscreen buffer: only while fading.
    if (_incoming != nullptr && _page != nullptr) _page->setGraphicsEffect(nullptr);
    _incoming = nullptr;
    if (_leaving != nullptr) {
        _leaving->hide();
        _leaving->setGraphicsEffect(nullptr);
        _leaving->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        _leaving = nullptr;
    }
    _outgoing = nullptr;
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

}  // namespace veltrim
