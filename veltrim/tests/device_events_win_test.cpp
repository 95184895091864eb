// The Windows device events through the real message-only window: messages posted (and one sent,
// for the arrival that carries the device's interface path) to it reach the monitor, which lists
// once for each.
#include <windows.h>
// After windows.h.
#include <dbt.h>
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <cwchar>
#include <vector>

#include "application/device_monitor.h"
#include "platform/device_events.h"
#include "qt_scheduler.h"

namespace veltrim {
namespace {

using Device = DeviceMonitor::Device;

TEST(DeviceEventsWindowsTest, PostedDeviceChangeAndResumeCauseOneListingEach) {
    auto scheduler = std::make_shared<QtScheduler>();
    int listings = 0;
    std::vector<std::string> changes;
    const std::vector<Device> connected = {
        {orrisk::PeripheralType::mouse, "258a:4401", "Vireo Strike GEN 1"}};
    // The poll far away: every listing here comes from a message.
    DeviceMonitor monitor(
        scheduler, [&] { return ++listings, connected; },
        [&](const DeviceMonitor::Change& change) {
            std::string text;
            for (const auto& device : change.arrived) text += "+" + device.id;
            if (change.resumed) text += "resumed";
            changes.push_back(text);
        },
        std::chrono::hours(1));
    monitor.start(connected);
    const auto events = platform::systemDeviceEvents();
    const std::string listening =
        events->start({[&](const std::string& hint) { monitor.devicesChanged(hint); },
                       [&] { monitor.resumed(); }});
    EXPECT_NE(listening.find("resume"), std::string::npos) << listening;
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"VeltrimDeviceEvents", nullptr);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(PostMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    QTRY_VERIFY(listings == 1 && monitor.settled());

    ASSERT_TRUE(PostMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
    QTRY_VERIFY(listings == 2 && monitor.settled());

    // An arrival names its device in the interface path: listed before and after, it was
    // plugged back, and so it counts as arrived.
    const wchar_t path[] = L"\\\\?\\HID#VID_258A&PID_4401&MI_00#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    std::vector<char> buffer(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + sizeof path);
    auto* arrival = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(buffer.data());
    arrival->dbcc_size = static_cast<DWORD>(buffer.size());
    arrival->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(arrival->dbcc_name, path, sizeof path);
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(arrival));
    QTRY_VERIFY(listings == 3 && monitor.settled());

    EXPECT_EQ(changes, (std::vector<std::string>{"resumed", "+258a:4401"}));
}

}  // namespace
}  // namespace veltrim
