#include "text.h"

#include <algorithm>
#include <cctype>

#include "utils/color.h"

namespace veltrimctl {

namespace {

std::size_t characterCount(std::string_view text) {
    // UTF-8 continuation bytes do not start a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) result += separator;
        result += items[i];
    }
    return result;
}

std::string valueList(const std::vector<std::int64_t>& values) {
    bool consecutive = values.size() >= 3;
    for (std::size_t i = 1; consecutive && i < values.size(); ++i) {
        consecutive = values[i] == values[i - 1] + 1;
    }
    if (consecutive) {
        return std::to_string(values.front()) + " to " + std::to_string(values.back());
    }
    std::vector<std::string> texts;
    for (const auto value : values) texts.push_back(std::to_string(value));
    return joined(texts);
}

std::string inQuotes(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], characterCount(row[column]));
        }
    }
    std::string result;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                line.append(widths[column] - characterCount(row[column]) + 2, ' ');
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        result += line + '\n';
    }
    return result;
}

std::optional<std::int64_t> parseColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    return orrisk::hexColorToInt(text);
}

}  // namespace veltrimctl
