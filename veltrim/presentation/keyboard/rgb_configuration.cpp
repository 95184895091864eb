/*
 * Builds the keyboard lighting panel and turns its controls into new keyboard configurations. The
 * constructor lays out a mode dropdown on the left and, on the right, a colour section with
 * brightness and speed sliders. `setKeyboard` fills these from the keyboard's stored lighting and
 * its options, and rebuilds the colour pickers only when the mode's spot count changes. Every user
 * change reaches `passOn`, which copies the stored lighting with that one change and hands the
 * result to the `setOnUpdate` callback. Colour picks first go through `chooseColor`, which builds
 * the full colour list with `keyboardColorsWith`.
 */
#include "presentation/keyboard/rgb_configuration.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vt_discrete_color_picker.h"

namespace veltrim::keyboard {

namespace {

// Used to pad a short colour list only when the options offer no palette.
constexpr QRgb kInventedColor = 0xFFFF0000;
constexpr int kPickerGap = 8;

// The box and its two columns; returns the left and right column layouts.
std::pair<QVBoxLayout*, QVBoxLayout*> boxLayout(QWidget* panel) {
    auto* box = new QHBoxLayout(panel);
    box->setContentsMargins(device_page::kOverhang, device_page::kOverhang,
                            device_page::kOverhang, device_page::kOverhang);
    box->setSpacing(RGBConfiguration::kColumnGap);
    // The left column holds the title and its gap; the constructor inserts the mode dropdown after
    // them at the column's current count.
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(device_page::makeSectionTitle(QStringLiteral("MODE"), panel), 0,
                    Qt::AlignLeft);
    left->addSpacing(device_page::kTitleGap);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    box->addLayout(left);
    box->addLayout(right, 1);
    return {left, right};
}

}  // namespace

// Example: stored {A, B}, spots 4, index 3, palette {P, Q} gives size 4, {A, B, P, P} after
// resizing, then {A, B, P, color}.
std::vector<std::int64_t> keyboardColorsWith(const orrisk::ColorList& stored, std::int64_t spots,
                                             std::size_t index, std::int64_t color,
                                             const std::vector<std::int64_t>& palette) {
    // A null stored list starts from an empty one.
    std::vector<std::int64_t> colors = stored ? *stored : std::vector<std::int64_t>{};
    const std::int64_t filler = palette.empty() ? kInventedColor : palette.front();
    // Negative spots count as 0, and `index + 1` keeps the written spot in range whatever `spots`
    // says.
    const std::size_t size =
        std::max(static_cast<std::size_t>(std::max<std::int64_t>(spots, 0)), index + 1);
    // The list only grows: a stored list longer than the spots keeps its extra colours.
    if (colors.size() < size) colors.resize(size, filler);
    colors[index] = color;
    return colors;
}

// Members are initialised in declaration order, so `_columns` exists before the dropdown, the
// colour section and the sliders add themselves to it.
RGBConfiguration::RGBConfiguration(QWidget* parent)
    : QWidget(parent),
      _columns(boxLayout(this)),
      _mode(this, _columns.first, _columns.first->count()),
      _colorsSection(device_page::addSection(_columns.second, 0, kPickerGap)),
      _brightness(QStringLiteral("BRIGHTNESS"), this, _columns.second, device_page::kSectionGap),
      _speed(QStringLiteral("SPEED"), this, _columns.second, device_page::kSectionGap) {
    setObjectName(QStringLiteral("keyboardRgbConfiguration"));
    // Trailing stretches keep every section packed at the top; pickers added later go into the
    // nested colour layout, above the stretch.
    _columns.first->addStretch(1);
    _columns.second->addStretch(1);
    _colorsSection->addWidget(device_page::makeSectionTitle(QStringLiteral("COLOR"), this), 0,
                              Qt::AlignLeft);
    // The box is 600 px wide and at least 240 px high; its content decides beyond that.
    setMinimumSize(kBoxWidth + 2 * device_page::kOverhang,
                   kBoxHeight + 2 * device_page::kOverhang);
    // Each slider passes on a change with only its own field set.
    _brightness.setOnChangeEnd([this](std::int64_t v) { passOn({.brightness = v}); });
    _speed.setOnChangeEnd([this](std::int64_t v) { passOn({.speed = v}); });
}

// The keyboard must not be null, and its configuration and options must hold lighting, since all
// of them are dereferenced without a check.
void RGBConfiguration::setKeyboard(std::shared_ptr<orrisk::Keyboard> keyboard) {
    _keyboard = std::move(keyboard);
    const auto rgb = _keyboard->configuration()->rgb();
    const auto options = _keyboard->configurationOptions()->rgb();

    _mode.set(device_page::modeNames(*options), rgb->mode(), [this](const std::string& mode) { passOn({.mode = mode}); });

    // A mode that is not offered shows no colours and no sliders.
    const auto current = options->modeNamed(rgb->mode());
    // A negative spot count shows as 0 pickers.
    const int spots = current ? static_cast<int>(std::max<std::int64_t>(current->colorSpots(), 0))
                              : 0;
    // With the same count the existing pickers are reused and only get new colours below.
    if (spots != static_cast<int>(_pickers.size())) rebuildPickers(spots);
    std::vector<QRgb> palette;
    for (std::int64_t color : options->colors()) palette.push_back(device_page::toRgb(color));
    const auto& colors = rgb->colors();
    for (int i = 0; i < spots; ++i) {
        ui::VTDiscreteColorPicker* picker = _pickers[i];
        // Another keyboard's palette may hold as many colours as this one's: compared whole.
        if (picker->colors() != palette) picker->setColors(palette);
        // A spot without a colour of its own marks the picker's first colour.
        const bool stored = colors && i < static_cast<int>(colors->size());
        picker->showSelectedColor(stored ? std::optional<QRgb>(device_page::toRgb((*colors)[i]))
                                         : std::nullopt);
    }
    // Lets `chooseColor` ignore a pick from a picker that was built for another mode.
    _pickersMode = rgb->mode();
    device_page::showSection(_colorsSection, 0, spots > 0);

    const std::vector<std::int64_t> none;
    const auto& brightnesses = current ? current->brightnesses() : none;
    // Brightness needs a gap only below the colours; speed needs one below the colours or the
    // brightness slider.
    _brightness.setTopGap(spots > 0 ? device_page::kSectionGap : 0);
    _brightness.set(brightnesses, rgb->brightness());
    _speed.setTopGap(spots > 0 || !brightnesses.empty() ? device_page::kSectionGap : 0);
    _speed.set(current ? current->speeds() : none, rgb->speed());
}

// Old pickers are removed from the layout and hidden at once, but `deleteLater` deletes them only
// when control returns to the event loop.
void RGBConfiguration::rebuildPickers(int count) {
    for (auto* picker : _pickers) {
        _colorsSection->removeWidget(picker);
        picker->hide();
        picker->deleteLater();
    }
    _pickers.clear();
    std::vector<QRgb> palette;
    // Without a keyboard the new pickers start with an empty palette; `setKeyboard` gives them
    // colours afterwards.
    if (_keyboard) {
        for (std::int64_t c : _keyboard->configurationOptions()->rgb()->colors()) {
            palette.push_back(device_page::toRgb(c));
        }
    }
    for (int i = 0; i < count; ++i) {
        auto* picker = new ui::VTDiscreteColorPicker(palette, std::nullopt, this);
        picker->setObjectName(QStringLiteral("keyboardColor%1").arg(i));
        picker->setAccessibleName(QStringLiteral("Colour %1").arg(i + 1));
        // `i` is captured by value, so each picker reports its own spot.
        picker->setOnSelect(
            [this, i](QRgb color) { chooseColor(static_cast<std::size_t>(i), color); });
        _colorsSection->addWidget(picker);
        picker->show();
        _pickers.push_back(picker);
    }
}

void RGBConfiguration::chooseColor(std::size_t index, QRgb color) {
    if (!_keyboard) return;
    const auto rgb = _keyboard->configuration()->rgb();
    const auto options = _keyboard->configurationOptions()->rgb();
    const auto current = options->modeNamed(rgb->mode());
    const std::int64_t spots = current ? current->colorSpots() : 0;
    // A picker left over from the mode shown before a change not yet rebuilt: its spot belongs
    // to another mode, and a list longer than this mode's spots would be reset whole.
    if (rgb->mode() != _pickersMode || static_cast<std::int64_t>(index) >= spots) return;
    // Example: stored {A, B}, mode with 3 spots, index 2 gives {A, B, color}; index 3 has already
    // returned above.
    passOn({.colors = std::make_shared<const std::vector<std::int64_t>>(keyboardColorsWith(
                rgb->colors(), spots, index, device_page::fromRgb(color), options->colors()))});
}

// Without a keyboard or a listener, changes are dropped.
void RGBConfiguration::passOn(const orrisk::PeripheralRGB::Changes& changes) {
    if (!_keyboard || !_onUpdate) return;
    _onUpdate(std::make_shared<const orrisk::KeyboardConfiguration>(
        _keyboard->configuration()->rgb()->copyWith(changes)));
}

}  // namespace veltrim::keyboard
