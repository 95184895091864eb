#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "domain/peripherals/headset/headset.h"
#include "presentation/headset/volume_control.h"

namespace veltrim::ui {
class VTCheckbox;
}

namespace veltrim::headset {

using OnHeadsetUpdate = std::function<void(std::shared_ptr<const orrisk::HeadsetConfiguration>)>;

// The layout the two headset panels share: the title centred, then what follows.
QBoxLayout* headsetPanelLayout(QWidget* panel, const QString& title);
// "MUTE" beside a checkbox, in a row of its own.
ui::VTCheckbox* addMuteRow(QWidget* panel, QBoxLayout* layout, int topGap);

// The microphone panel: "MIC", "VOLUME: n" above the microphone-volume slider, and "MUTE".
// Each change passes on the headset's configuration of the moment with the microphone part
// changed.
class MicConfiguration : public QWidget {
public:
    explicit MicConfiguration(QWidget* parent = nullptr);

    // Rebuild: the configuration and the number shown are taken from the headset again, so a
    // drag in progress is overwritten.
    void setHeadset(std::shared_ptr<orrisk::Headset> headset);
    void setOnUpdate(OnHeadsetUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    std::int64_t _currentVolume() const { return _volume.current(); }
    const VolumeControl& volume() const { return _volume; }
    ui::VTCheckbox* muteBox() const { return _mute; }

private:
    void passOn(const orrisk::HeadsetMic::Changes& changes);

    std::shared_ptr<orrisk::Headset> _headset;
    std::shared_ptr<const orrisk::HeadsetConfiguration> _configuration;
    OnHeadsetUpdate _onUpdate;
    QBoxLayout* _layout;
    VolumeControl _volume;
    ui::VTCheckbox* _mute;
};

}  // namespace veltrim::headset
