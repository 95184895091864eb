// Request log (CORVANE_LOG): one JSON object per request, appended and flushed before answering.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <variant>

namespace corvane {

// One argument as the caller passed it: a text pointer (possibly null) or an integer.
using Argument = std::variant<const char*, std::int32_t>;

class RequestLog {
public:
    RequestLog() = default;
    explicit RequestLog(const std::filesystem::path& file);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // {"export":"Profile","args":["get",0,""],"bytes":[3,null,0]}
    static std::string line(const char* exportName, std::initializer_list<Argument> arguments);
    void write(const char* exportName, std::initializer_list<Argument> arguments);

private:
    std::FILE* _file = nullptr;
};

}  // namespace corvane
