#include "device_set_file.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace corvane {

namespace {

// File systems keep modification times at coarse ticks (FAT: 2 s, Linux: the kernel's clock tick,
// Windows: the system timer); a stamp is trusted once its time lies further back than this.
constexpr std::int64_t kSettleNs = 3'000'000'000;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

DeviceSetFile::DeviceSetFile(std::filesystem::path file) : _file(std::move(file)) {}

DeviceSetFile::Snapshot DeviceSetFile::read() const {
    Snapshot snapshot;
    // The stamp before the bytes: a write in between then shows as a changed stamp next time,
    // never as new bytes filed under the new stamp.
    snapshot.stamp = platform::stamp(_file);
    const std::int64_t now = nowNs();
    try {
        if (auto content = platform::readFile(_file)) snapshot.content = std::move(content->bytes);
    } catch (const std::runtime_error&) {
        // Unreadable for now: no content, read again at the next look.
    }
    snapshot.settled =
        snapshot.stamp && snapshot.content && now - snapshot.stamp->modified > kSettleNs;
    return snapshot;
}

std::optional<DeviceSetFile::Snapshot> DeviceSetFile::changed() {
    if (_kept && _kept->settled && platform::stamp(_file) == _kept->stamp) return std::nullopt;
    Snapshot now = read();
    if (_kept && now.content == _kept->content) {
        // The same bytes: only the stamp moved on (or may settle now).
        _kept = std::move(now);
        return std::nullopt;
    }
    return now;
}

}  // namespace corvane
