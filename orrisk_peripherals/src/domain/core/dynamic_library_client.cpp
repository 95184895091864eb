/*
 * Turns the library's C string message into a std::string, rejecting a null pointer and malformed
 * UTF-8 with a LibraryError that gives the offset of the bad byte; toString puts the success flag
 * in front of it.
 */
#include "domain/core/dynamic_library_client.h"

#include <cstring>

#include "utils/errors.h"

namespace orrisk {

namespace {

// Offset of the first byte that is not well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), or npos.
std::size_t firstMalformedByte(const unsigned char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80;  // range of the second byte
        unsigned char high = 0xBF;
        // Leads C0 and C1 could only encode overlong two-byte forms, so two-byte sequences start
        // at C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return i;
        }
        // A lead with too few bytes after it is a truncated sequence: lead at i = 5 in a 7-byte
        // text with extra = 2 leaves only one continuation byte, and 7 - 5 <= 2.
        if (length - i <= extra) return i;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char next = text[i + k];
            // Only the second byte has a lead-specific range; any later byte may be any
            // continuation byte from 80 to BF.
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) return i;
        }
        i += extra + 1;
    }
    return std::string::npos;
}

}  // namespace

std::string Response::message() const {
    if (dMessage == nullptr) throw LibraryError("The library answered with a null message");
    const std::size_t length = std::strlen(dMessage);
    const auto* bytes = reinterpret_cast<const unsigned char*>(dMessage);
    // The offset points at the lead of the bad sequence, not at the continuation byte that broke
    // it.
    const std::size_t bad = firstMalformedByte(bytes, length);
    if (bad != std::string::npos) {
        throw LibraryError("The library's message is not valid UTF-8 (byte " + std::to_string(bad) +
                           " of " + std::to_string(length) + ")");
    }
    return std::string(dMessage, length);
}

std::string Response::toString() const {
    return std::string(success() ? "true" : "false") + ": " + message();
}

}  // namespace orrisk
