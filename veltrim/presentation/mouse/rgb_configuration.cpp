/*
 * Builds the mouse's lighting panel as one column: the mode dropdown, a colours section with one
 * gradient picker per configured colour, and brightness and speed sliders. setMouse refills every
 * control from the mouse's stored lighting and the options for its mode, and rebuilds the pickers
 * only when the colour count changes. Each control's handler calls passOn with just the field it
 * changed, and passOn merges that into the mouse's current lighting and sends the whole
 * configuration on.
 */
#include "presentation/mouse/rgb_configuration.h"

#include <QVBoxLayout>

#include "vt_continuous_color_picker.h"

namespace veltrim::mouse {

namespace {

// Adds the "MODE" title and its gap first; the mode dropdown is then inserted at the layout's
// current count, right after them.
QVBoxLayout* columnLayout(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(device_page::kOverhang, device_page::kOverhang,
                               device_page::kOverhang, device_page::kOverhang);
    layout->setSpacing(0);
    layout->addWidget(device_page::makeSectionTitle(QStringLiteral("MODE"), panel), 0,
                      Qt::AlignLeft);
    layout->addSpacing(device_page::kTitleGap);
    return layout;
}

// Between two gradient pickers: room for the thumbs, which overhang their bars by 4 px.
constexpr int kPickerGap = 16;

}  // namespace

RGBConfiguration::RGBConfiguration(QWidget* parent)
    : QWidget(parent),
      _layout(columnLayout(this)),
      _mode(this, _layout, _layout->count()),
      _colorsSection(device_page::addSection(_layout, device_page::kSectionGap, kPickerGap)),
      _brightness(QStringLiteral("BRIGHTNESS"), this, _layout, device_page::kSectionGap),
      _speed(QStringLiteral("SPEED"), this, _layout, device_page::kSectionGap) {
    setObjectName(QStringLiteral("mouseRgbConfiguration"));
    // The trailing stretch keeps the sections packed at the top.
    _layout->addStretch(1);
    _colorsSection->addWidget(device_page::makeSectionTitle(QStringLiteral("COLORS"), this), 0,
                              Qt::AlignLeft);
    _brightness.setOnChangeEnd([this](std::int64_t v) { passOn({.brightness = v}); });
    _speed.setOnChangeEnd([this](std::int64_t v) { passOn({.speed = v}); });
}

void RGBConfiguration::setMouse(std::shared_ptr<orrisk::Mouse> mouse) {
    _mouse = std::move(mouse);
    const auto rgb = _mouse->configuration()->rgb();
    const auto options = _mouse->configurationOptions()->rgb();

    // A mode change passes on only the new mode name.
    _mode.set(device_page::modeNames(*options), rgb->mode(), [this](const std::string& mode) { passOn({.mode = mode}); });

    const auto& colors = rgb->colors();
    // A configuration without a colour list gets zero pickers, and its colours section is hidden.
    const int count = colors ? static_cast<int>(colors->size()) : 0;
    if (count != static_cast<int>(_pickers.size())) rebuildPickers(count);
    for (int i = 0; i < count; ++i) _pickers[i]->showColor(device_page::toRgb((*colors)[i]));
    // Records which mode the pickers' colours belong to, so that a picker left over from another
    // mode cannot write into this one.
    _pickersMode = rgb->mode();
    device_page::showSection(_colorsSection, device_page::kSectionGap, count > 0);

    // A mode that is not offered (rectification normally rules it out) has no sliders to show.
    const auto current = options->modeNamed(rgb->mode());
    // A mode that is not offered gives empty value lists, while the stored brightness and speed
    // are still passed.
    _brightness.set(current ? current->brightnesses() : std::vector<std::int64_t>{},
                    rgb->brightness());
    _speed.set(current ? current->speeds() : std::vector<std::int64_t>{}, rgb->speed());
}

void RGBConfiguration::rebuildPickers(int count) {
    for (auto* picker : _pickers) {
        // Removed from the layout first so that it stops being placed; deleteLater defers the
        // deletion to the event loop.
        _colorsSection->removeWidget(picker);
        picker->hide();
        picker->deleteLater();
    }
    _pickers.clear();
    for (int i = 0; i < count; ++i) {
        auto* picker = new ui::VTContinuousColorPicker(0xFFFF0000, this);
        picker->setObjectName(QStringLiteral("mouseColor%1").arg(i));
        picker->setAccessibleName(QStringLiteral("Colour %1").arg(i + 1));
        picker->setOnSelect([this, i](QRgb color) {
            if (!_mouse) return;
            const auto rgb = _mouse->configuration()->rgb();
            const auto& colors = rgb->colors();
            // A picker of the mode shown before a change not yet rebuilt: its colour spot belongs
            // to another mode.
            if (rgb->mode() != _pickersMode) return;
            if (!colors || i >= static_cast<int>(colors->size())) return;
            // Copies the mouse's current colours and replaces only entry i, so the other entries
            // keep any changes made since the rebuild.
            auto changed = std::make_shared<std::vector<std::int64_t>>(*colors);
            (*changed)[i] = device_page::fromRgb(color);
            passOn({.colors = std::move(changed)});
        });
        _colorsSection->addWidget(picker);
        picker->show();
        _pickers.push_back(picker);
    }
}

// Merges the changes into the mouse's current lighting, not into a copy kept here; it does nothing
// without a mouse or a callback.
void RGBConfiguration::passOn(const orrisk::PeripheralRGB::Changes& changes) {
    if (!_mouse || !_onUpdate) return;
    const auto configuration = _mouse->configuration();
    _onUpdate(configuration->copyWith({.rgb = configuration->rgb()->copyWith(changes)}));
}

}  // namespace veltrim::mouse
