/*
 * Builds the speaker panel: the title, the overall volume, mute, and then a row of two equal
 * columns with the left and right channel volumes. The end of each control's change goes through
 * passOn. passOn takes the headset's current configuration and replaces only the speaker part with
 * the given changes, so edits made before a rebuild are kept. setHeadset reloads the ranges and
 * values from the headset's options and its stored speaker settings.
 */
#include "presentation/headset/speaker_configuration.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "presentation/device_page.h"
#include "vt_checkbox.h"

namespace veltrim::headset {

namespace {

// The row of the channel volumes; returns it with its two columns added.
QBoxLayout* channelsRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, device_page::kSectionGap, 0, 0);
    row->setSpacing(SpeakerConfiguration::kChannelGap);
    // Each of the two columns has stretch 1, so they share the row's width equally, with
    // kChannelGap between them.
    for (int i = 0; i < 2; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        row->addLayout(column, 1);
    }
    layout->addLayout(row);
    return row;
}

QBoxLayout* column(QBoxLayout* row, int index) {
    // channelsRow adds exactly two sub-layouts, so index 0 and index 1 are those columns.
    return static_cast<QBoxLayout*>(row->itemAt(index)->layout());
}

}  // namespace

SpeakerConfiguration::SpeakerConfiguration(QWidget* parent)
    : QWidget(parent),
      _layout(headsetPanelLayout(this, QStringLiteral("SPEAKER"))),
      _volume(QStringLiteral("VOLUME: "), QStringLiteral("Volume"), 10, this, _layout),
      _mute(addMuteRow(this, _layout, device_page::kSectionGap)),
      _channels(channelsRow(_layout)),
      _left(QStringLiteral("LEFT VOLUME: "), QStringLiteral("Left volume"), 25, this,
            column(_channels, 0)),
      _right(QStringLiteral("RIGHT VOLUME: "), QStringLiteral("Right volume"), 25, this,
             column(_channels, 1)) {
    setObjectName(QStringLiteral("speakerConfiguration"));
    _mute->setObjectName(QStringLiteral("speakerMute"));
    _mute->setAccessibleName(QStringLiteral("Speaker mute"));
    _layout->addStretch(1);
    _volume.setOnChangeEnd([this](std::int64_t v) { passOn({.volume = v}); });
    _left.setOnChangeEnd([this](std::int64_t v) { passOn({.leftChannelVolume = v}); });
    _right.setOnChangeEnd([this](std::int64_t v) { passOn({.rightChannelVolume = v}); });
    _mute->setOnChanged([this](bool muted) { passOn({.mute = muted}); });
}

void SpeakerConfiguration::setHeadset(std::shared_ptr<orrisk::Headset> headset) {
    _headset = std::move(headset);
    _configuration = _headset->configuration();
    const auto& options = *_headset->configurationOptions();
    const auto& speaker = *_configuration->speaker();
    _volume.set(options["volume"], speaker.volume());
    _left.set(options["left_channel_volume"], speaker.leftChannelVolume());
    _right.set(options["right_channel_volume"], speaker.rightChannelVolume());
    _mute->setValue(speaker.mute());
}

void SpeakerConfiguration::passOn(const orrisk::HeadsetSpeaker::Changes& changes) {
    if (!_headset || !_onUpdate) return;
    // The configuration is read again here instead of using the copy from setHeadset, so
    // successive edits between rebuilds add up.
    const auto configuration = _headset->configuration();
    _onUpdate(configuration->copyWith({.speaker = configuration->speaker()->copyWith(changes)}));
}

}  // namespace veltrim::headset
