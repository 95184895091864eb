#include "domain/profile/peripheral_configuration_map.h"

#include "utils/errors.h"

namespace orrisk {

std::shared_ptr<const Configuration> PeripheralConfigurationMap::find(
    const Peripheral& peripheral) const {
    for (const auto& [key, configuration] : _entries) {
        if (*key == peripheral) return configuration;
    }
    return nullptr;
}

void PeripheralConfigurationMap::set(std::shared_ptr<Peripheral> peripheral,
                                     std::shared_ptr<const Configuration> configuration) {
    // A null entry could never be written or applied; refuse it here rather than later.
    if (!peripheral || !configuration) {
        throw ArgumentError("a profile entry needs a peripheral and a configuration");
    }
    for (auto& entry : _entries) {
        if (*entry.first == *peripheral) {
            // A key of another kind with the same id and name cannot carry this configuration
            // (it would be written as a keyboard holding a headset's settings, and never read
            // back): the later entry replaces it whole, in its place.
            if (entry.first->type() != peripheral->type()) entry.first = std::move(peripheral);
            entry.second = std::move(configuration);
            return;
        }
    }
    _entries.emplace_back(std::move(peripheral), std::move(configuration));
}

bool PeripheralConfigurationMap::remove(const Peripheral& peripheral) {
    const auto before = _entries.size();
    std::erase_if(_entries, [&](const Entry& entry) { return *entry.first == peripheral; });
    return _entries.size() != before;
}

}  // namespace orrisk
