#pragma once

#include <string>

#include "platform/autostart.h"

namespace veltrim {

// The switch without the system, for tests: the state is a flag, every call is counted, and
// setEnabled can be made to fail as the system's would.
class FakeAutostart : public Autostart {
public:
    explicit FakeAutostart(bool on = false) : on(on) {}

    bool enabled() const override {
        ++enabledCalls;
        return on;
    }

    void setEnabled(bool value) override {
        ++setEnabledCalls;
        if (!failure.empty()) throw AutostartError(failure);
        on = value;
    }

    void repair() noexcept override { ++repairCalls; }

    bool on = false;
    // When not empty, setEnabled throws AutostartError with this message and changes nothing.
    std::string failure;
    mutable int enabledCalls = 0;
    int setEnabledCalls = 0;
    int repairCalls = 0;
};

}  // namespace veltrim
