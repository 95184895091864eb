/*
 * Builds the mouse's DPI panel: a right-aligned row with one column per DPI stage, each a vertical
 * slider over the stepped DPI values above that stage's colour dot. setMouse copies the mouse's
 * stages into the working list `_stages`, rebuilds the columns only when the number of stages
 * changes, and hands each control its values, labels and palette. Each edit first calls
 * followMouse, which reloads `_stages` from the mouse. It then replaces the one stage and calls
 * passOn, which sends the whole configuration, with a new DPI list, to the update callback.
 */
#include "presentation/mouse/dpi_configuration.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "color_box.h"
#include "vt_color_picker_overlay.h"
#include "vt_log_slider.h"

namespace veltrim::mouse {

namespace {
// Between a slider's slot and its colour dot: room for the value text under the track.
constexpr int kDotGap = 32;
constexpr int kColumnGap = 4;
}  // namespace

// Steps of 100 from min, as the header gives: min 400, max 1250 yields 400, 500, …, 1200.
std::vector<std::int64_t> dpiSliderValues(std::int64_t min, std::int64_t max) {
    return device_page::steppedRange(min, max, 100, "DPI");
}

std::vector<std::int64_t> dpiSliderLabels(std::int64_t min, std::int64_t max) {
    // Fixed label points between the ends. For example, max 16000 gives min, 500, 1000, 2000,
    // 5000, 10000, 16000, while max 12000 leaves out 10000.
    std::vector<std::int64_t> labels{min, 500, 1000, 2000, 5000};
    if (max > 15000) labels.push_back(10000);
    labels.push_back(max);
    return labels;
}

DPIConfiguration::DPIConfiguration(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dpiConfiguration"));
    // The margins let children overhang the panel's content box by kOverhang on every side.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(device_page::kOverhang, device_page::kOverhang,
                               device_page::kOverhang, device_page::kOverhang);
    layout->setSpacing(device_page::kTitleGap);
    layout->addWidget(device_page::makeSectionTitle(QStringLiteral("DPI"), this), 0,
                      Qt::AlignRight);
    // The leading stretch at index 0 pushes the stage columns to the right; rebuildColumns relies
    // on it staying item 0 and removes only the items after it.
    _row = new QHBoxLayout;
    _row->setSpacing(kColumnGap);
    _row->addStretch(1);
    layout->addLayout(_row);
}

// Drops every old column and builds `count` new ones; count 0 leaves only the stretch and no
// controls.
void DPIConfiguration::rebuildColumns(int count) {
    for (Column& column : _columns) {
        // Later, not now: the rebuild may come from inside a control's own handler.
        column.slider->hide();
        column.slider->deleteLater();
        column.dot->hide();
        column.dot->deleteLater();
    }
    // The widgets are already queued for deletion above; deleting the taken layout items only
    // removes each stage's sub-layouts from the row.
    _columns.clear();
    while (_row->count() > 1) delete _row->takeAt(1);

    // Each handler captures its index `i` by value, so it must check through followMouse that
    // stage `i` still exists when it fires.
    for (int i = 0; i < count; ++i) {
        Column column;
        column.slider = new ui::VTLogSlider(ui::SliderAxis::vertical, this);
        column.slider->setObjectName(QStringLiteral("dpiSlider%1").arg(i));
        column.slider->setAccessibleName(QStringLiteral("DPI stage %1").arg(i + 1));
        column.slider->setTrackLength(kSliderLength);
        column.slider->setOnChangeEnd([this, i](double value) {
            if (!followMouse(i)) return;
            // Keeps the stage's colour and replaces only its value. A drag ending at 1600.0, for
            // example, stores 1600 with the old colour.
            _stages[i] = orrisk::DPIValue(_stages[i].color(), device_page::toInteger(value));
            passOn();
        });
        // The dot starts red only until setMouse shows the stage's real colour.
        column.dot = new ui::VTColorPickerOverlay(0xFFFF0000, this);
        column.dot->setObjectName(QStringLiteral("dpiColor%1").arg(i));
        column.dot->setAccessibleName(QStringLiteral("DPI stage %1 colour").arg(i + 1));
        column.dot->dot()->setToolTip(column.dot->accessibleName());
        column.dot->setOnSelect([this, i](QRgb color) {
            if (!followMouse(i)) return;
            // Keeps the stage's value and replaces only its colour.
            _stages[i] = orrisk::DPIValue(device_page::fromRgb(color), _stages[i].value());
            passOn();
        });

        auto* stage = new QVBoxLayout;
        stage->setSpacing(kDotGap);
        stage->addWidget(column.slider, 0, Qt::AlignLeft);
        // The dot centred under the track (its centre 16 px into the slider's slot).
        auto* dotRow = new QHBoxLayout;
        // Shifts the dot by half its box size, so that its centre lands 16 px into the slider's
        // slot.
        dotRow->addSpacing(16 - ui::ColorBox::kSize / 2);
        dotRow->addWidget(column.dot);
        dotRow->addStretch(1);
        stage->addLayout(dotRow);
        stage->addStretch(1);
        _row->addLayout(stage);
        // Widgets created under a parent that is already visible stay hidden until they are shown.
        column.slider->show();
        column.dot->show();
        _columns.push_back(column);
    }
}

// Dereferences the mouse and its configuration without a check, so a null mouse must never be
// passed.
void DPIConfiguration::setMouse(std::shared_ptr<orrisk::Mouse> mouse) {
    _mouse = std::move(mouse);
    const auto configuration = _mouse->configuration();
    const auto options = _mouse->configurationOptions()->dpi();
    _stages = configuration->dpi()->values();
    // With an unchanged count the existing widgets are kept and only re-filled.
    if (static_cast<int>(_stages.size()) != static_cast<int>(_columns.size())) {
        rebuildColumns(static_cast<int>(_stages.size()));
    }

    // The values and labels are computed once and shared by all columns.
    const std::vector<double> values =
        device_page::toSliderValues(dpiSliderValues(options->min(), options->max()));
    const std::vector<double> labels =
        device_page::toSliderValues(dpiSliderLabels(options->min(), options->max()));
    std::vector<QRgb> palette;
    for (std::int64_t color : options->colors()) palette.push_back(device_page::toRgb(color));

    for (std::size_t i = 0; i < _columns.size(); ++i) {
        const Column& column = _columns[i];
        // Columns are added left to right after the stretch, so the last one is the rightmost, and
        // only it shows labels.
        const bool last = i + 1 == _columns.size();
        column.slider->setValues(values);
        column.slider->setLabels(labels);
        column.slider->setShowLabels(last);
        column.slider->setInitialValue(double(_stages[i].value()));
        column.dot->setColors(palette);
        // An empty palette from the options leaves the dot non-discrete.
        column.dot->setDiscrete(!palette.empty());
        column.dot->showColor(device_page::toRgb(_stages[i].color()));
    }
}

// Before the mouse is set, every edit is dropped.
bool DPIConfiguration::followMouse(int stage) {
    if (!_mouse) return false;
    // The stages the mouse holds now: they carry this build's earlier edits (the manager sets each
    // at once) and anything set since without a rebuild, such as "Set to default".
    _stages = _mouse->configuration()->dpi()->values();
    // A stage index beyond the mouse's current count, such as one from a stale column, returns
    // false, and the edit is ignored.
    return stage < static_cast<int>(_stages.size());
}

// Changes only the DPI part of the mouse's current configuration; it does nothing without a mouse
// or a callback.
void DPIConfiguration::passOn() {
    if (!_mouse || !_onUpdate) return;
    _onUpdate(_mouse->configuration()->copyWith(
        {.dpi = std::make_shared<const orrisk::MouseDPI>(_stages)}));
}

}  // namespace veltrim::mouse
