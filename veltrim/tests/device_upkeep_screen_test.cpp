// The window's device upkeep on the real event loop against the real stand-in library: devices
// plugged by rewriting the device-set file show up in the peripherals menu without a click, and
// a device that never takes its settings brings the notice.
#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QTest>
#include <nlohmann/json.hpp>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "device_upkeep_setup.h"
#include "platform/fake_device_events.h"
#include "presentation/device_area.h"
#include "presentation/main_screen.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/peripherals_menu.h"
#include "presentation/shared/menu_button.h"
#include "presentation/shared/notice.h"
#include "screen_fixture.h"

namespace veltrim {
namespace {

using Json = nlohmann::ordered_json;

const Json kMouse = {{"vid_pid", "258a:4401"}, {"name", "Vireo Strike GEN 1"}};
const Json kKeyboard = {{"vid_pid", "2ea8:2123"}, {"name", "Grandstand Lattice Keys"}};

void writeDevices(const Json& devices) {
    QSaveFile file(testing::deviceSetPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(devices.dump()));
    ASSERT_TRUE(file.commit());
}

QStringList menuLabels(const MainScreen& screen) {
    QStringList labels;
    if (screen.peripheralsMenu() == nullptr) return labels;
    for (const auto* row : screen.peripheralsMenu()->rows()) labels << row->text();
    return labels;
}

TEST(DeviceUpkeepScreenTest, PluggedDevicesShowUpAndAFailedRestoreBringsTheNotice) {
    Json mouse = kMouse;
    mouse["generation"] = 1;
    testing::startCore(QString::fromStdString(Json{{"mouse", {mouse}}}.dump()));
    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();

    auto events = std::make_unique<platform::FakeDeviceEvents>();
    platform::FakeDeviceEvents& fake = *events;
    DeviceUpkeep::Options options = DeviceUpkeepSetup::defaultOptions();
    options.pollInterval = std::chrono::milliseconds(200);
    DeviceUpkeepSetup setup(&screen, std::move(events), options);
    QTRY_COMPARE(menuLabels(screen), QStringList{QStringLiteral("Vireo Strike GEN 1")});

    // Plugged in: listed by the poll, shown without a click.
    writeDevices(Json{{"mouse", {mouse}}, {"keyboard", {kKeyboard}}});
    QTRY_COMPARE(menuLabels(screen), (QStringList{QStringLiteral("Vireo Strike GEN 1"),
                                                  QStringLiteral("Grandstand Lattice Keys")}));

    // Unplugged: gone from the menu.
    writeDevices(Json{{"mouse", {mouse}}});
    QTRY_COMPARE(menuLabels(screen), QStringList{QStringLiteral("Vireo Strike GEN 1")});

    // Replugged, and it never takes a setting: after the last rewrite (8 s) the notice.
    mouse["generation"] = 2;
    mouse["ignore_sets_after_plug"] = 1000;
    writeDevices(Json{{"mouse", {mouse}}});
    fake.deviceChanged("258a:4401");
    QTRY_VERIFY_WITH_TIMEOUT(
        screen.notice()->text().contains(
            QStringLiteral("Could not restore the settings of Vireo Strike GEN 1")),
        20'000);
    EXPECT_EQ(setup.upkeep().busy(), 0);

    // The page shows what the device holds (its first settings), not the settings it ignored.
    QTRY_VERIFY(dynamic_cast<MouseScreen*>(screen.deviceArea()->page()) != nullptr);
    const auto shown = dynamic_cast<MouseScreen*>(screen.deviceArea()->page())->mouse();
    const auto held =
        orrisk::peripheralsManager->_chooseRepository(*shown)->readConfiguration(*shown);
    EXPECT_EQ(shown->requireConfiguration()->toJson(), held->toJson());
    const auto wanted = AppState::instance().selectedProfile()->peripherals().find(*shown);
    ASSERT_NE(wanted, nullptr);
    EXPECT_NE(wanted->toJson(), held->toJson()) << "the profile differs from the first settings";
}

}  // namespace
}  // namespace veltrim
