/*
 * Builds the microphone panel and the layout helpers that both headset panels share. The
 * constructor stacks the centred title, the volume control and a mute row, and sends every edit to
 * passOn. passOn builds a whole headset configuration in which only the microphone changes differ.
 * Until a headset and an update callback are both set, edits are dropped.
 */
#include "presentation/headset/mic_configuration.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "presentation/device_page.h"
#include "vt_checkbox.h"

namespace veltrim::headset {

namespace {
constexpr int kTitleToVolume = 20;
constexpr int kMuteGap = 12;
}  // namespace

QBoxLayout* headsetPanelLayout(QWidget* panel, const QString& title) {
    auto* layout = new QVBoxLayout(panel);
    // Margins equal to the overhang leave room for slider thumbs and labels drawn past the
    // content.
    layout->setContentsMargins(device_page::kOverhang, device_page::kOverhang,
                               device_page::kOverhang, device_page::kOverhang);
    layout->setSpacing(0);
    layout->addWidget(device_page::makeTitle(title, panel), 0, Qt::AlignHCenter);
    layout->addSpacing(kTitleToVolume);
    return layout;
}

ui::VTCheckbox* addMuteRow(QWidget* panel, QBoxLayout* layout, int topGap) {
    auto* row = new QHBoxLayout;
    // The gap is the row's own top margin, because the panel layout has zero spacing.
    row->setContentsMargins(0, topGap, 0, 0);
    row->setSpacing(kMuteGap);
    row->addWidget(device_page::makeSectionTitle(QStringLiteral("MUTE"), panel));
    auto* box = new ui::VTCheckbox(false, panel);
    row->addWidget(box);
    // The stretch keeps the label and the checkbox packed to the left.
    row->addStretch(1);
    layout->addLayout(row);
    return box;
}

MicConfiguration::MicConfiguration(QWidget* parent)
    : QWidget(parent),
      _layout(headsetPanelLayout(this, QStringLiteral("MIC"))),
      _volume(QStringLiteral("VOLUME: "), QStringLiteral("Microphone volume"), 10, this, _layout),
      _mute(addMuteRow(this, _layout, device_page::kSectionGap)) {
    setObjectName(QStringLiteral("micConfiguration"));
    _mute->setObjectName(QStringLiteral("micMute"));
    _mute->setAccessibleName(QStringLiteral("Microphone mute"));
    // The final stretch keeps the content at the top when the panel is taller than it needs.
    _layout->addStretch(1);
    _volume.setOnChangeEnd([this](std::int64_t v) { passOn({.volume = v}); });
    _mute->setOnChanged([this](bool muted) { passOn({.mute = muted}); });
}

void MicConfiguration::setHeadset(std::shared_ptr<orrisk::Headset> headset) {
    _headset = std::move(headset);
    _configuration = _headset->configuration();
    // The mic_volume option gives the range; a null option leaves the number shown without a
    // slider.
    _volume.set((*_headset->configurationOptions())["mic_volume"], _configuration->mic()->volume());
    _mute->setValue(_configuration->mic()->mute());
}

void MicConfiguration::passOn(const orrisk::HeadsetMic::Changes& changes) {
    if (!_headset || !_onUpdate) return;
    // The configuration the manager last set, so that changes made before a rebuild add up.
    const auto configuration = _headset->configuration();
    _onUpdate(configuration->copyWith({.mic = configuration->mic()->copyWith(changes)}));
}

}  // namespace veltrim::headset
