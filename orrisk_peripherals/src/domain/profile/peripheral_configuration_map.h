#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"

namespace orrisk {

// A profile's configurations, keyed by peripheral equality (identifier and name) and kept in
// insertion order. Replacing the value of an equal key keeps the first key object and its place,
// unless the new key is of another kind: then the key is replaced too.
class PeripheralConfigurationMap {
public:
    using Entry = std::pair<std::shared_ptr<Peripheral>, std::shared_ptr<const Configuration>>;

    const std::vector<Entry>& entries() const { return _entries; }
    std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return _entries.end(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    // The configuration stored for a peripheral equal to `peripheral`, or null.
    std::shared_ptr<const Configuration> find(const Peripheral& peripheral) const;
    bool contains(const Peripheral& peripheral) const { return find(peripheral) != nullptr; }
    // Replaces the value of an equal key in place, or appends. Null arguments: ArgumentError.
    void set(std::shared_ptr<Peripheral> peripheral,
             std::shared_ptr<const Configuration> configuration);
    // Drops the entry of a peripheral equal to `peripheral`; false when there was none.
    bool remove(const Peripheral& peripheral);

private:
    std::vector<Entry> _entries;
};

}  // namespace orrisk
