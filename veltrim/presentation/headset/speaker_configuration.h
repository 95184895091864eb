#pragma once

#include <QWidget>
#include <memory>

#include "presentation/headset/mic_configuration.h"

namespace veltrim::headset {

// The speaker panel: "SPEAKER", "VOLUME: n" above the volume slider, "MUTE", and a row of two
// equal columns 32 px apart with the left and right channel volumes.
class SpeakerConfiguration : public QWidget {
public:
    static constexpr int kChannelGap = 32;

    explicit SpeakerConfiguration(QWidget* parent = nullptr);

    void setHeadset(std::shared_ptr<orrisk::Headset> headset);
    void setOnUpdate(OnHeadsetUpdate onUpdate) { _onUpdate = std::move(onUpdate); }

    std::int64_t _currentVolume() const { return _volume.current(); }
    std::int64_t _currentLeftVolume() const { return _left.current(); }
    std::int64_t _currentRightVolume() const { return _right.current(); }
    const VolumeControl& volume() const { return _volume; }
    const VolumeControl& leftVolume() const { return _left; }
    const VolumeControl& rightVolume() const { return _right; }
    ui::VTCheckbox* muteBox() const { return _mute; }

private:
    void passOn(const orrisk::HeadsetSpeaker::Changes& changes);

    std::shared_ptr<orrisk::Headset> _headset;
    std::shared_ptr<const orrisk::HeadsetConfiguration> _configuration;
    OnHeadsetUpdate _onUpdate;
    QBoxLayout* _layout;
    VolumeControl _volume;
    ui::VTCheckbox* _mute;
    QBoxLayout* _channels;
    VolumeControl _left;
    VolumeControl _right;
};

}  // namespace veltrim::headset
