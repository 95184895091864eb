/*
 * Parses JSON after a cheap bracket scan has rejected nesting deeper than kMaxJsonDepth, before
 * the library builds anything. parseJson reports why text was refused; isJsonObjectText only
 * accepts or rejects.
 */
#include "json_text.h"

namespace corvane {

namespace {

// Scans brackets outside strings; stops as soon as the nesting passes `limit`.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // Closing brackets may drive depth below zero; such unbalanced text is left for the
            // parser to reject.
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parseJson(std::string_view text, std::string* problem) {
    if (nestsDeeperThan(text, kMaxJsonDepth)) {
        *problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return Json(Json::value_t::discarded);
    }
    // Without exceptions, invalid text comes back as a discarded value.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) *problem = "not valid JSON";
    return parsed;
}

bool isJsonObjectText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{' &&
           !nestsDeeperThan(text, kMaxJsonDepth) && Json::accept(text);
}

}  // namespace corvane
