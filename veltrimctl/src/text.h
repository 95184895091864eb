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

// Columns as wide as their widest cell (counted in UTF-8 characters), separated by two spaces;
// the last column is not padded.
std::string table(const std::vector<std::vector<std::string>>& rows);

// A colour as the user types it: six hex digits, with or without a leading "#", either case.
std::optional<std::int64_t> parseColor(std::string_view text);

}  // namespace veltrimctl
