#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/core/json_serializable.h"
#include "domain/peripherals/peripheral.h"
#include "domain/profile/peripheral_configuration_map.h"

namespace orrisk {

// A named, prioritised set of configurations, one per covered device. Only the map changes
// after construction; profiles are equal by identifier.
class Profile : public JsonSerializable {
public:
    Profile(std::int64_t id, std::string name, std::int64_t priority, bool isLocked,
            PeripheralConfigurationMap peripherals);

    // Missing/null "id" gives -1, "priority" 999, "is_locked" false; a non-list "peripherals"
    // gives no entries. Entries equal to an earlier one replace its configuration.
    static std::shared_ptr<Profile> fromJson(const nlohmann::ordered_json& json);
    // The built-in, locked profile with id 0 and six entries; new objects on every call.
    static std::shared_ptr<Profile> fromDefault();
    // Keys are the passed peripherals themselves, values their current configurations
    // (NotInitializedError if one has none); a peripheral whose settings could not be read (a
    // drawn configuration) is left out. Not locked.
    static std::shared_ptr<Profile> fromPeripherals(
        std::int64_t id, std::string name,
        const std::vector<std::shared_ptr<Peripheral>>& peripherals, std::int64_t priority);

    // One entry per peripheral name: at the first key's place, with the last key's data.
    nlohmann::ordered_json toJson() const override;

    std::int64_t id() const { return _id; }
    const std::string& name() const { return _name; }
    std::int64_t priority() const { return _priority; }
    bool isLocked() const { return _isLocked; }
    const PeripheralConfigurationMap& peripherals() const { return _peripherals; }
    PeripheralConfigurationMap& peripherals() { return _peripherals; }

    // Attaches each entry's configuration to its key peripheral, then returns the keys, one per
    // name (at the first key's place, the last key with that name).
    std::vector<std::shared_ptr<Peripheral>> peripheralsList();
    // Whether peripheralsList holds a peripheral equal to `peripheral` (same side effect).
    bool supports(const Peripheral& peripheral);

    bool operator==(const Profile& other) const { return _id == other._id; }

private:
    // Indexes of the entries to expose, one per name: slot of the first, index of the last.
    std::vector<std::size_t> _lastEntryPerName() const;

    std::int64_t _id;
    std::string _name;
    std::int64_t _priority;
    bool _isLocked;
    PeripheralConfigurationMap _peripherals;
};

}  // namespace orrisk

template <>
struct std::hash<orrisk::Profile> {
    std::size_t operator()(const orrisk::Profile& profile) const {
        return std::hash<std::int64_t>{}(profile.id());
    }
};
