/*
 * Builds the mouse page from three panels, for lighting, polling rate and DPI. Each panel sends a
 * complete new configuration through one shared callback, which starts update and does not wait
 * for it. setPeripheral accepts only a mouse: it refreshes the picture and all three panels,
 * chains tab order through their controls and lays them out. layoutPanels puts lighting on the
 * left, polling rate above DPI on the right, and the picture centred between them.
 */
#include "presentation/mouse/mouse_screen.h"

#include <QEvent>
#include <algorithm>

#include "presentation/device_page.h"
#include "presentation/mouse/dpi_configuration.h"
#include "presentation/mouse/pr_configuration.h"
#include "presentation/mouse/rgb_configuration.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_log_slider.h"
#include "vt_slider.h"
#include "vt_dropdown.h"

namespace veltrim {

using device_page::kOverhang;

MouseScreen::MouseScreen(std::shared_ptr<orrisk::Mouse> mouse, QWidget* parent)
    : DevicePage(parent),
      _rgb(new mouse::RGBConfiguration(this)),
      _pr(new mouse::PRConfiguration(this)),
      _dpi(new mouse::DPIConfiguration(this)) {
    setObjectName(QStringLiteral("mouseScreen"));
    const auto onUpdate = [this](std::shared_ptr<const orrisk::MouseConfiguration> c) {
        // The task is detached, so a panel's handler returns at once and the device update runs on
        // its own.
        update(std::move(c)).detach();
    };
    _rgb->setOnUpdate(onUpdate);
    _pr->setOnUpdate(onUpdate);
    _dpi->setOnUpdate(onUpdate);
    // Runs after the callbacks are set, so the first fill starts with panels that are already
    // wired.
    setPeripheral(std::move(mouse));
}

QString MouseScreen::pictureFor(const std::string& name) {
    // Case-sensitive substring match; any other name gets the default picture.
    return name.find("GEN 2") != std::string::npos ? QStringLiteral("assets/images/mouse2.png")
                                                    : QStringLiteral("assets/images/mouse.png");
}

void MouseScreen::setPeripheral(std::shared_ptr<orrisk::Peripheral> peripheral) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(peripheral);
    // A peripheral that is not a mouse is ignored, and the page keeps its previous mouse.
    if (!mouse) return;
    _mouse = std::move(mouse);
    picture()->setImage(pictureFor(_mouse->name()));
    _rgb->setMouse(_mouse);
    _pr->setMouse(_mouse);
    _dpi->setMouse(_mouse);
    // Tab order runs mode dropdown, colour pickers, brightness, speed, polling rate, then each DPI
    // stage's slider followed by its dot.
    std::vector<QWidget*> order{_rgb->modeDropdown()};
    for (auto* picker : _rgb->colorPickers()) order.push_back(picker);
    order.insert(order.end(), {_rgb->brightnessSlider(), _rgb->speedSlider(), _pr->slider()});
    // The count is read from the same configuration the DPI panel has just built its columns from,
    // so slider(i) and colorDot(i) stay in range.
    for (int i = 0; i < static_cast<int>(_mouse->configuration()->dpi()->values().size()); ++i) {
        order.push_back(_dpi->slider(i));
        order.push_back(_dpi->colorDot(i));
    }
    device_page::chainTabOrder(order);
    layoutPanels();
}

orrisk::Task<void> MouseScreen::update(
    std::shared_ptr<const orrisk::MouseConfiguration> configuration) {
    return device_page::updateDevice(_mouse, std::move(configuration));
}

void MouseScreen::layoutPanels() {
    const int w = width();
    const int h = height();
    const int column = sideColumnWidth();
    // The content width is clamped at 0. The panel adds kOverhang on both sides, so its content
    // lines up with the side column while the widget extends past it.
    const int content = std::max(0, column - device_page::kSideMargin);
    const int panelWidth = content + 2 * kOverhang;

    // Left: the lighting panel, vertically centred, 64 px from the left edge.
    const int rgbHeight = device_page::panelHeight(_rgb, panelWidth);
    _rgb->setGeometry(device_page::kSideMargin - kOverhang, (h - rgbHeight) / 2, panelWidth,
                      rgbHeight);

    // Right: polling rate above DPI, the pair vertically centred, 64 px from the right edge.
    const int prHeight = device_page::panelHeight(_pr, panelWidth);
    const int dpiHeight = device_page::panelHeight(_dpi, panelWidth);
    // Only the visible content of the two panels, minus their overhangs, plus one section gap, is
    // centred vertically; top then moves back by kOverhang to place the first widget.
    const int pairContent = (prHeight - 2 * kOverhang) + device_page::kSectionGap +
                            (dpiHeight - 2 * kOverhang);
    const int right = w - device_page::kSideMargin + kOverhang;
    const int top = (h - pairContent) / 2 - kOverhang;
    _pr->setGeometry(right - panelWidth, top, panelWidth, prHeight);
    // The DPI panel starts one section gap below the polling-rate panel's content.
    _dpi->setGeometry(right - panelWidth,
                      top + prHeight - 2 * kOverhang + device_page::kSectionGap, panelWidth,
                      dpiHeight);

    // Middle: the picture, centred, kept clear of the side columns.
    picture()->setGeometry(rect());
    picture()->lower();
    picture()->setPlacement(QPointF(w / 2.0, h / 2.0), QSizeF(std::max(0, w - 2 * column), h));
}

}  // namespace veltrim
