#pragma once

#include <string>
#include <utility>

#include "platform/device_events.h"

namespace veltrim::platform {

// Events on demand, for tests: each call forwards one event as the system would.
class FakeDeviceEvents : public DeviceEvents {
public:
    std::string start(Handlers handlers) override {
        _handlers = std::move(handlers);
        return "fake events";
    }

    void deviceChanged(const std::string& idHint = {}) {
        if (_handlers.devicesChanged) _handlers.devicesChanged(idHint);
    }
    void resume() {
        if (_handlers.resumed) _handlers.resumed();
    }

private:
    Handlers _handlers;
};

}  // namespace veltrim::platform
