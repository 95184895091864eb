/*
 * Builds the headset page, with the microphone panel on the left, the speaker panel on the right
 * and the device picture behind them in the middle. Both panels report edits through one shared
 * callback that starts the page's update task and detaches it, so the panel returns at once while
 * the write goes on. setPeripheral refreshes the picture, both panels and the tab order from the
 * headset, then lays the page out again.
 */
#include "presentation/headset/headset_screen.h"

#include <QEvent>
#include <algorithm>

#include "presentation/device_page.h"
#include "presentation/headset/mic_configuration.h"
#include "presentation/headset/speaker_configuration.h"
#include "vt_checkbox.h"
#include "vt_slider.h"

namespace veltrim {

using device_page::kOverhang;

HeadsetScreen::HeadsetScreen(std::shared_ptr<orrisk::Headset> headset, QWidget* parent)
    : DevicePage(parent),
      _mic(new headset::MicConfiguration(this)),
      _speaker(new headset::SpeakerConfiguration(this)) {
    setObjectName(QStringLiteral("headsetScreen"));
    // The task is detached, so nothing here waits for the configuration to be written.
    const auto onUpdate = [this](std::shared_ptr<const orrisk::HeadsetConfiguration> c) {
        update(std::move(c)).detach();
    };
    _mic->setOnUpdate(onUpdate);
    _speaker->setOnUpdate(onUpdate);
    // Runs the first rebuild, so a new page already shows the headset's stored configuration.
    setPeripheral(std::move(headset));
}

QString HeadsetScreen::pictureFor(const std::string& name) {
    return name.find("Hollow Reed") != std::string::npos
               ? QStringLiteral("assets/images/HollowReed.png")
               : QStringLiteral("assets/images/EmberChorus.png");
}

void HeadsetScreen::setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) {
    auto headset = std::dynamic_pointer_cast<orrisk::Headset>(peripheral);
    // A peripheral of another kind is ignored, and the current headset is kept.
    if (!headset) return;
    _headset = std::move(headset);
    picture()->setImage(pictureFor(_headset->name()));
    _mic->setHeadset(_headset);
    _speaker->setHeadset(_headset);
    device_page::chainTabOrder({_mic->volume().slider(), _mic->muteBox(),
                                _speaker->volume().slider(), _speaker->muteBox(),
                                _speaker->leftVolume().slider(), _speaker->rightVolume().slider()});
    layoutPanels();
}

orrisk::Task<void> HeadsetScreen::update(
    std::shared_ptr<const orrisk::HeadsetConfiguration> configuration) {
    return device_page::updateDevice(_headset, std::move(configuration));
}

void HeadsetScreen::layoutPanels() {
    const int w = width();
    const int h = height();
    const int column = sideColumnWidth();
    // The column minus its margin, widened by the overhang on both sides: a 360 px column gives
    // 296 + 80 = 376 px.
    const int panelWidth = std::max(0, column - device_page::kSideMargin) + 2 * kOverhang;

    const int micHeight = device_page::panelHeight(_mic, panelWidth);
    // The panel's content starts at the side margin, so the widget starts kOverhang to the left of
    // it; the panel is centred vertically.
    _mic->setGeometry(device_page::kSideMargin - kOverhang, (h - micHeight) / 2, panelWidth,
                      micHeight);
    const int speakerHeight = device_page::panelHeight(_speaker, panelWidth);
    // Mirrors the left side: the content's right edge sits kSideMargin from the page's right edge.
    _speaker->setGeometry(w - device_page::kSideMargin + kOverhang - panelWidth,
                          (h - speakerHeight) / 2, panelWidth, speakerHeight);

    picture()->setGeometry(rect());
    picture()->lower();
    // The picture covers the whole page below the panels and fits between the two side columns; on
    // a page narrower than two columns the fit width clamps to 0.
    picture()->setPlacement(QPointF(w / 2.0, h / 2.0), QSizeF(std::max(0, w - 2 * column), h));
}

}  // namespace veltrim
