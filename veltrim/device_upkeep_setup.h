#pragma once

#include <QObject>
#include <memory>

#include "application/device_upkeep.h"
#include "platform/device_events.h"

namespace veltrim {

// The window's device upkeep: the system's device and power events and the safety poll feed the
// monitor; a changed list or a resume reloads the application state and restores the selected
// profile's settings on the devices that came back. A device that does not take them shows the
// notice "Could not restore the settings of <device>"; everything else goes to the log.
// Lives as long as its parent (the window's root).
class DeviceUpkeepSetup : public QObject {
    Q_OBJECT

public:
    // `events` null: the system's. Starts listening at once; the devices that the application
    // state listed at start are the known ones.
    explicit DeviceUpkeepSetup(QObject* parent,
                               std::unique_ptr<platform::DeviceEvents> events = nullptr,
                               DeviceUpkeep::Options options = defaultOptions());
    ~DeviceUpkeepSetup() override;

    // The default poll interval, restoring on, the steady clock.
    static DeviceUpkeep::Options defaultOptions();
    // The log's line of a report ("restored the settings of ...").
    static std::string describe(const DeviceUpkeep::Report& report);

    DeviceUpkeep& upkeep() { return *_upkeep; }

private:
    std::unique_ptr<platform::DeviceEvents> _events;
    std::unique_ptr<DeviceUpkeep> _upkeep;
};

}  // namespace veltrim
