// Reading JSON texts that anyone may have written: the store files, the device set, profiles.
#pragma once

#include <string>
#include <string_view>

#include "json.h"

namespace corvane {

// The deepest nesting of arrays and objects the library reads. Real documents nest fewer than ten
// levels; the JSON library copies and writes documents recursively, one stack frame per level, so
// a hand-written file nested thousands deep would overflow the stack of the application.
constexpr int kMaxJsonDepth = 100;

// `text` parsed, or a discarded value with `*problem` set when it is not JSON or nests deeper than
// kMaxJsonDepth.
Json parseJson(std::string_view text, std::string* problem);

// True when `text` is one JSON object nested no deeper than kMaxJsonDepth (checked without building
// the document).
bool isJsonObjectText(std::string_view text);

}  // namespace corvane
