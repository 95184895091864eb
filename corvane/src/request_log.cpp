/*
 * Turns each request's export name and arguments into one JSON line and appends it to a file
 * opened once for appending. line() builds the text without touching the file; write() adds the
 * newline, writes and flushes it, and does nothing when the file could not be opened.
 */
#include "request_log.h"

#include <cstring>
#include <iostream>

#include "json.h"

namespace corvane {

RequestLog::RequestLog(const std::filesystem::path& file) {
#if defined(_WIN32)
    _file = _wfopen(file.c_str(), L"ab");
#else
    _file = std::fopen(file.c_str(), "ab");
#endif
    if (!_file) std::cerr << "corvane: cannot open request log " << file.string() << std::endl;
}

RequestLog::~RequestLog() {
    if (_file) std::fclose(_file);
}

std::string RequestLog::line(const char* exportName, std::initializer_list<Argument> arguments) {
    Json args = Json::array();
    Json bytes = Json::array();
    for (const auto& argument : arguments) {
        if (const auto* text = std::get_if<const char*>(&argument)) {
            if (*text) {
                args.push_back(std::string(*text));
                // A byte count, not a character count: {"name":"Café"} is 15 characters but 16
                // bytes, because é takes two bytes in UTF-8.
                bytes.push_back(std::strlen(*text));
            } else {
                args.push_back(nullptr);
                bytes.push_back(nullptr);
            }
        } else {
            // Integers have no byte length, so their slot in "bytes" is null, the same as for a
            // null text.
            args.push_back(std::get<std::int32_t>(argument));
            bytes.push_back(nullptr);
        }
    }
    Json entry{{"export", exportName}, {"args", std::move(args)}, {"bytes", std::move(bytes)}};
    // Malformed UTF-8 in an argument is logged with replacement characters rather than dropped.
    return entry.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void RequestLog::write(const char* exportName, std::initializer_list<Argument> arguments) {
    if (!_file) return;
    const std::string text = line(exportName, arguments) + "\n";
    std::fwrite(text.data(), 1, text.size(), _file);
    std::fflush(_file);
}

}  // namespace corvane
