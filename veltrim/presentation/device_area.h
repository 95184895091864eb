#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/core/types.h"
#include "domain/peripherals/peripheral.h"

class QPainter;
class QVariantAnimation;

namespace veltrim {

class DeviceScreen;

// The main screen's device area: the page of the selected peripheral's kind, or nothing. The page
// is kept while the kind stays the same and handed the peripheral at every rebuild; when the kind
// changes (the empty area counting as a kind of its own), the old and the new page cross-fade:
// the new page is there at once, under a recording of what the area showed before (the
// background and the old page), drawn more transparent at every step. A recording holds no
// pixels of its own, so a fade costs no offscreen buffers.
// A page once made is kept, hidden, for its kind's next turn: building one costs several times
// what handing it a peripheral does, and moving between two devices is the commonest change.
class DeviceArea : public QWidget {
    Q_OBJECT

public:
    using Factory = std::function<DeviceScreen*(const std::shared_ptr<orrisk::Peripheral>&,
                                                QWidget*)>;

    explicit DeviceArea(QWidget* parent = nullptr);

    // Shows the page for `peripheral` (none: the empty area).
    void showPeripheral(const std::shared_ptr<orrisk::Peripheral>& peripheral);

    DeviceScreen* page() const { return _page; }
    // The kind of the page shown; none for the empty area.
    std::optional<orrisk::PeripheralType> kind() const;
    bool isFading() const;
    // How far the running cross-fade has got, 0 to 1; 1 when none runs.
    qreal fadeProgress() const { return _progress; }

    static constexpr int kFadeMs = 400;

    // Paints what lies under the area in the parent's coordinates (the main screen's background),
    // for the fade's old look. Without it the parent is rendered, through a buffer of the area's
    // size at every step.
    void setUnderPainter(std::function<void(QPainter&)> paint) { _paintUnder = std::move(paint); }

    // Test-only: makes the pages with `factory` instead of createDeviceScreen; empty restores it.
    static void setFactoryForTesting(Factory factory);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DeviceScreen* pageFor(const std::shared_ptr<orrisk::Peripheral>& peripheral);
    void placePage();
    void startFade(DeviceScreen* leaving);
    void endFade();

    class Shot;

    std::map<orrisk::PeripheralType, DeviceScreen*> _pages;
    DeviceScreen* _page = nullptr;
    qreal _progress = 1;
    // What the area showed when the fade began, over the new page until the fade ends.
    Shot* _shot = nullptr;
    std::function<void(QPainter&)> _paintUnder;
    QVariantAnimation* _fade;
};

}  // namespace veltrim
