/*
 * Text helpers for terminal output: escaping names from devices and files, ASCII lower-casing,
 * joining, column tables and colour parsing. visible decodes UTF-8 one sequence at a time with
 * sequenceAt. It replaces invalid bytes, control characters and bidirectional marks with backslash
 * escapes, so no name can move the cursor or reorder a line. table runs every cell through visible
 * and aligns columns by counting the characters of the escaped text.
 */
#include "text.h"

#include <algorithm>
#include <cctype>

#include "utils/color.h"

namespace veltrimctl {

namespace {

// Used as the column width in table: "é" is two bytes but counts as one.
std::size_t characterCount(std::string_view text) {
    // UTF-8 continuation bytes do not start a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The length of the well-formed UTF-8 sequence that starts `text` (not empty), with its code
// point; 0 when the first byte does not start one (a stray continuation byte, an overlong form,
// a surrogate, a value past U+10FFFF, or a sequence cut short).
std::size_t sequenceAt(std::string_view text, char32_t& codePoint) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // The allowed range of the second byte; later ones are always 80 to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The lead byte fixes the length; C0 and C1 are refused because they could only begin overlong
    // forms. Narrowing the second byte's range rejects the rest: E0 needs A0 or more (no overlong
    // three-byte form), ED at most 9F (no surrogates), F0 at least 90, and F4 at most 8F (nothing
    // past U+10FFFF).
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byteAt(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
        // Six payload bits per byte: "é" is C3 A9, giving 3 from the lead, then (3 << 6) | 0x29 =
        // 0xE9.
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    return length;
}

// Marks that reorder the text around them when a terminal lays out the line.
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendHex(std::string& out, unsigned value, int digits) {
    static const char* const kDigits = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string visible(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = sequenceAt(text, c);
        // A bad byte is escaped alone and decoding restarts at the next byte, so one broken
        // sequence does not hide the characters after it.
        if (length == 0) {
            result += "\\x";
            appendHex(result, static_cast<unsigned char>(text.front()), 2);
            text.remove_prefix(1);
            continue;
        }
        if (c == 0x1B) {
            result += "\\e";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            result += "\\x";
            appendHex(result, static_cast<unsigned>(c), 2);
        } else if (isBidiControl(c)) {
            result += "\\u";
            appendHex(result, static_cast<unsigned>(c), 4);
        } else {
            result.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return result;
}

std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Only ASCII letters change; every byte of a multi-byte UTF-8 character is 0x80 or above
        // and stays as it is.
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
    // Three or more values, each one above the last, are shown as a range such as "1 to 5". Two
    // values, or values with a gap, are listed one by one, and an empty list gives an empty text.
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
    std::vector<std::vector<std::string>> shown;
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: widths grows to the longest row, and each column's width is
        // the most characters in its escaped cells.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        std::vector<std::string> cells;
        for (std::size_t column = 0; column < row.size(); ++column) {
            cells.push_back(visible(row[column]));
            widths[column] = std::max(widths[column], characterCount(cells.back()));
        }
        shown.push_back(std::move(cells));
    }
    std::string result;
    for (const auto& row : shown) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                // Padding plus two spaces after every cell but the last of its row; trailing
                // spaces left by empty final cells are trimmed below.
                line.append(widths[column] - characterCount(row[column]) + 2, ' ');
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        result += line + '\n';
    }
    return result;
}

std::optional<std::int64_t> parseColor(std::string_view text) {
    // One optional leading "#" and then exactly six hex digits, so "#ff8800" and "ff8800" both
    // parse and "#fff" does not.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    return orrisk::hexColorToInt(text);
}

}  // namespace veltrimctl
