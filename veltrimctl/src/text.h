#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrimctl {

// ASCII lower case; other bytes (UTF-8 sequences) are kept.
std::string lowerCase(std::string_view text);

// "a, b, c".
std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ");

// Integers as "1 to 5" when they are three or more consecutive ascending values, else "1, 2, 5".
std::string valueList(const std::vector<std::int64_t>& values);

// The text in double quotes.
std::string inQuotes(std::string_view text);

// The text as it may reach a terminal: control characters and the marks that reorder a line
// shown as escapes ("\e", "\n", "\t", "\r", "\x07" for other C0 controls, DEL and C1 controls,
// "\u202e" for the bidirectional marks, overrides and isolates), and each byte of malformed
// UTF-8 as "\xff". Everything else is kept, so escaping twice changes nothing more.
std::string visible(std::string_view text);

// Columns as wide as their widest cell (counted in UTF-8 characters), separated by two spaces;
// the last column is not padded. Cells are shown `visible`, and their widths count the escapes.
std::string table(const std::vector<std::vector<std::string>>& rows);

// A colour as the user types it: six hex digits, with or without a leading "#", either case.
std::optional<std::int64_t> parseColor(std::string_view text);

}  // namespace veltrimctl
