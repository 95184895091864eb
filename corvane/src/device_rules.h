// What a device accepts: the checks of a "set", shared with the device set's initial settings,
// which must be settings a "set" could have left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.h"

namespace corvane {

// Six hexadecimal digits, either case.
bool isHexColor(const std::string& text);
std::vector<std::string> split(const std::string& text, char separator);
// Whole decimal numbers only: no sign, spaces or trailing text.
std::optional<std::int64_t> decimal(const std::string& text);

// The lighting as a device stores it, from the arguments of a "set" against the lighting options:
// an absent speed or brightness (sent as 0) becomes null, colours become lower case. None, with
// `*problem` set, when the device cannot take it.
std::optional<Json> lightingFrom(const Json& options, const std::string& modeName,
                                 const std::string& colors, std::int32_t speed,
                                 std::int32_t brightness, std::string* problem);

// "ff0000:400,00ff00:500" checked against the DPI options; normalised to lower case.
std::optional<std::string> dpiStages(const Json& options, const std::string& text,
                                     std::string* problem);

// Whether the list of decimal texts offers `rate`.
bool offersPollingRate(const Json& rates, std::int64_t rate);

}  // namespace corvane
