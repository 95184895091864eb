#include "presentation/device_area.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <utility>

#include "presentation/device_page.h"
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

// Far enough left of the area that nothing of a page moved there is drawn.
constexpr int kOutOfSight = 100;

}  // namespace

// What the area showed when a fade began (the parent's own painting under it and the old page),
// painted again at every step, more transparent each time, over the new page. Painting the old
// page through a painter with an opacity needs no offscreen buffer, where an opacity effect on
// each page holds one per page. It takes no input and no focus.
class DeviceArea::Shot : public QWidget {
public:
    Shot(DeviceArea* area, DeviceScreen* leaving, QRect leavingGeometry)
        : QWidget(area), _area(area), _leaving(leaving), _leavingGeometry(leavingGeometry) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    ~Shot() override {
        if (_leaving != nullptr) {
            _leaving->hide();
            _leaving->setGeometry(_leavingGeometry);
        }
    }
    void setOpacity(qreal opacity) {
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(_opacity);
        if (_area->_paintUnder) {
            painter.save();
            painter.translate(-_area->pos());
            _area->_paintUnder(painter);
            painter.restore();
        } else if (QWidget* under = _area->parentWidget()) {
            under->render(&painter, QPoint(), QRegion(_area->geometry()),
                          QWidget::DrawWindowBackground);
        }
        if (_leaving != nullptr) paintPage(painter);
    }

private:
    // Rendering a widget through a painter with an opacity goes through a buffer of the widget's
    // size: the page is rendered child by child (pages paint nothing themselves), so the buffer
    // is a panel's, and the picture, the largest, draws its decoded image straight.
    void paintPage(QPainter& painter) {
        const QPoint at = _leavingGeometry.topLeft();
        for (QObject* object : _leaving->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child == nullptr || child->isHidden()) continue;
            if (auto* picture = dynamic_cast<device_page::DevicePicture*>(child)) {
                picture->paintOnto(painter, at + picture->pos());
            } else {
                child->render(&painter, at + child->pos(), QRegion(),
                              QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
        }
    }

private:
    DeviceArea* _area;
    QPointer<DeviceScreen> _leaving;
    QRect _leavingGeometry;
    qreal _opacity = 1;
};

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
        if (_shot) _shot->setOpacity(1.0 - _progress);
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
    QRect leavingGeometry;
    if (leaving != nullptr) {
        // Out of sight but still shown, so that it keeps its decoded pictures for the shot to
        // paint; no input reaches it there, and its focus does not wander to a neighbour.
        if (QWidget* focus = leaving->focusWidget(); focus != nullptr && focus->hasFocus()) {
            focus->clearFocus();
        }
        leavingGeometry = leaving->geometry();
        leaving->move(-leavingGeometry.width() - kOutOfSight, leavingGeometry.y());
    }
    _shot = new Shot(this, leaving, leavingGeometry);
    _shot->setGeometry(rect());
    _shot->show();
    _shot->raise();
    _progress = 0;
    _fade->start();
}

void DeviceArea::endFade() {
    _progress = 1;
    delete std::exchange(_shot, nullptr);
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
    // A resize mid-fade: the recording no longer matches the area; the new look shows at once.
    if (_shot != nullptr) {
        _fade->stop();
        endFade();
    }
}

}  // namespace veltrim
