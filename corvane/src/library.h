// The library's state behind the seven exports: configuration from the environment, the devices,
// the stores, the request log and one answer buffer per export.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "corvane.h"
#include "device_set.h"
#include "device_set_file.h"
#include "fault_plan.h"
#include "profile_store.h"
#include "request_log.h"
#include "settings_store.h"

namespace corvane {

enum class Export { List, Profile, Headset, KeyboardRGB, MouseRGB, MouseDPI, MousePollingRate };

// What a request produced before faults and the export's buffer are applied.
struct Answer {
    bool success = false;
    std::string message;
};

class Library;

// The request's handler, referred to without a copy: passing it allocates nothing, so an export
// builds nothing that could fail outside the guard of Library::call.
class Handler {
public:
    template <typename Function>
    Handler(Function&& function)  // NOLINT(google-explicit-constructor): lambdas pass as they are
        : _function(&function), _invoke([](void* function, Library& library) {
              return (*static_cast<std::remove_reference_t<Function>*>(function))(library);
          }) {}

    Answer operator()(Library& library) const { return _invoke(_function, library); }

private:
    void* _function;
    Answer (*_invoke)(void*, Library&);
};

class Library {
public:
    // The process-wide instance, created at the first request from the environment.
    static Library& instance();
    // Drops the instance so the next request reads the environment and the store afresh, as a
    // new process would. For tests; never called by the exports.
    static void resetForTests();

    // Runs one request of an export: logs it, waits the configured latency, lets `handle`
    // answer it, applies an injected fault and keeps the text in the export's own buffer.
    // Requests are answered one at a time. Nothing is thrown, whatever fails: the library runs
    // inside the application, where an exception crossing the C boundary ends the process.
    static Response call(Export which, const char* command,
                         std::initializer_list<Argument> arguments, Handler handle) noexcept;

    Answer list(const std::string& kind);
    Answer profile(const std::string& command, std::int32_t id, const std::string& json);
    Answer headset(const std::string& command, const std::string& key, std::int32_t value);
    Answer lighting(DeviceKind kind, const std::string& id, const std::string& command,
                    const std::string& mode, const std::string& colors, std::int32_t speed,
                    std::int32_t brightness);
    Answer mouseDpi(const std::string& id, const std::string& command, const std::string& value);
    Answer mousePollingRate(const std::string& id, const std::string& command,
                            const std::string& value);

private:
    Library();
    static Response respond(std::size_t index, const char* command,
                            std::initializer_list<Argument> arguments, Handler handle);
    // Takes the device-set file again when it changed, before a request that concerns devices.
    void refreshDevices();

    DeviceSet _devices;
    std::optional<DeviceSetFile> _devicesFile;  // none: the built-in set
    bool _devicesTaken = false;   // a sound set was read, so a damaged one is not taken
    bool _devicesFailed = false;  // the first read found the file damaged: no devices
    std::filesystem::path _home;
    std::unique_ptr<ProfileStore> _profiles;
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<RequestLog> _log;
    FaultPlan _faults;
    std::int64_t _latencyMs = 0;
    std::int64_t _slowMs = 1000;  // the "slow" fault's wait
    std::array<std::string, 7> _buffers;
};

}  // namespace corvane
