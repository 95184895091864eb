#pragma once

#include <QString>
#include <memory>
#include <string>

#include "domain/peripherals/headset/headset.h"
#include "presentation/device_page.h"
#include "utils/async/task.h"

namespace veltrim {

namespace headset {
class MicConfiguration;
class SpeakerConfiguration;
}  // namespace headset

// The headset page: the picture in the middle, the microphone panel on the left and the
// speaker panel on the right.
class HeadsetScreen : public device_page::DevicePage {
    Q_OBJECT

public:
    explicit HeadsetScreen(std::shared_ptr<orrisk::Headset> headset, QWidget* parent = nullptr);

    orrisk::PeripheralType kind() const override { return orrisk::PeripheralType::headset; }
    void setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) override;

    using QWidget::update;
    orrisk::Task<void> update(std::shared_ptr<const orrisk::HeadsetConfiguration> configuration);

    // "assets/images/HollowReed.png" for a name containing "Hollow Reed" (exactly), else
    // "assets/images/EmberChorus.png".
    static QString pictureFor(const std::string& name);

    const std::shared_ptr<orrisk::Headset>& headset() const { return _headset; }
    headset::MicConfiguration* micConfiguration() const { return _mic; }
    headset::SpeakerConfiguration* speakerConfiguration() const { return _speaker; }

protected:
    void layoutPanels() override;

private:
    std::shared_ptr<orrisk::Headset> _headset;
    headset::MicConfiguration* _mic;
    headset::SpeakerConfiguration* _speaker;
};

}  // namespace veltrim
