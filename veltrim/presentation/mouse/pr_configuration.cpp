/*
 * Builds the polling-rate panel: a titled slider section whose end-of-change handler sends the
 * mouse's current configuration with only the rate replaced. setMouse refills the slider from the
 * offered rates and the stored rate.
 */
#include "presentation/mouse/pr_configuration.h"

#include <QVBoxLayout>

#include "vt_slider.h"

namespace veltrim::mouse {

namespace {
// Overhang margins on every side and no spacing between items.
QVBoxLayout* panelLayout(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(device_page::kOverhang, device_page::kOverhang,
                               device_page::kOverhang, device_page::kOverhang);
    layout->setSpacing(0);
    return layout;
}
}  // namespace

PRConfiguration::PRConfiguration(QWidget* parent)
    : QWidget(parent),
      _section(QStringLiteral("POLLING RATE"), this, panelLayout(this), 0, Qt::AlignRight) {
    setObjectName(QStringLiteral("prConfiguration"));
    _section.setOnChangeEnd([this](std::int64_t rate) {
        // Edits made before setMouse or without a callback are dropped.
        if (!_mouse || !_onUpdate) return;
        _onUpdate(_mouse->configuration()->copyWith({.pr = rate}));
    });
}

void PRConfiguration::setMouse(std::shared_ptr<orrisk::Mouse> mouse) {
    _mouse = std::move(mouse);
    _section.set(_mouse->configurationOptions()->prs(), _mouse->configuration()->pr());
}

}  // namespace veltrim::mouse
