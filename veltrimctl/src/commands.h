#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device_settings.h"
#include "utils/async/task.h"

namespace veltrimctl {

// Where a command writes its report: readable text, or with `json` one JSON document.
struct Output {
    std::ostream& out;
    bool json = false;
};

// The commands. Each reads what it needs through the global peripherals manager (and the
// application state, for profiles), and completes once its requests are made; the deferred device
// writes run on the default scheduler. Failures are CommandError (or the core's errors).
orrisk::Task<void> listDevices(Output output);
orrisk::Task<void> getDevice(Output output, std::string device);
// Records the change in `profile`, else in the profile the window selects at start (the first
// unlocked one by priority).
orrisk::Task<void> setDevice(Output output, std::string device, std::vector<Assignment> assignments,
                             std::optional<std::string> profile);
orrisk::Task<void> listProfiles(Output output);
orrisk::Task<void> createProfile(Output output, std::string name,
                                 std::optional<std::int64_t> priority);
orrisk::Task<void> applyProfile(Output output, std::string profile);
orrisk::Task<void> deleteProfile(Output output, std::string profile);
// Without profiles: every profile but the locked ones. The file "-" is standard output.
orrisk::Task<void> exportProfiles(Output output, std::vector<std::string> profiles,
                                  std::string file);
// The file "-" is standard input.
orrisk::Task<void> importProfiles(Output output, std::string file, bool replace);

// The programs a profile follows (kept in the program settings, by profile id). `kind`
// chooses how PROGRAM is taken; without it a word with a folder separator is a path (a folder
// when it names one), one without a name.
orrisk::Task<void> addRule(Output output, std::string profile, std::string program,
                           std::optional<std::string> kind);
orrisk::Task<void> removeRule(Output output, std::string profile, std::string program,
                              std::optional<std::string> kind);
// Every profile's programs, or one profile's.
orrisk::Task<void> listRules(Output output, std::optional<std::string> profile);

// Words for the shell's completion, one a line: "devices", "profiles", "unlocked-profiles",
// "keys" (of `device`) or "values" (of `device`'s `key`, as "key=value").
orrisk::Task<void> completionWords(std::ostream& out, std::string what,
                                   std::optional<std::string> device,
                                   std::optional<std::string> key = std::nullopt);

}  // namespace veltrimctl
