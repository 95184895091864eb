/*
 * Turns the calling thread's return addresses from backtrace() into text, one line per frame.
 * backtrace_symbols gives each frame's "module(name+offset) [address]" text, which describeFrame
 * reorders with the name demangled. captureStackTrace drops its own frame and the skipped ones,
 * and numbers the rest from zero.
 */
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/stack_trace.h"

namespace veltrim::platform {

namespace {

// Deeper stacks lose their outermost frames beyond this count.
constexpr int kMaxFrames = 64;

// "module(mangled+0x1a) [0x7f..]" -> "#i  demangled+0x1a (module) [0x7f..]".
std::string describeFrame(int index, const char* symbol) {
    std::string line = "#" + std::to_string(index) + "  ";
    const std::string text = symbol;
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    const auto close = text.find(')', open == std::string::npos ? 0 : open);
    // A symbol without a parenthesised part is kept whole after the frame number.
    if (open == std::string::npos || close == std::string::npos) return line + text;

    const std::string module = text.substr(0, open);
    const std::string address = close + 1 < text.size() ? text.substr(close + 1) : std::string();
    // The name ends at '+' only when the '+' lies inside the parentheses: "lib.so(_Z3foov+0x1a)
    // [0x7f00]" gives mangled "_Z3foov", offset "+0x1a" and address " [0x7f00]".
    const auto nameEnd = plus != std::string::npos && plus < close ? plus : close;
    const std::string mangled = text.substr(open + 1, nameEnd - open - 1);
    const std::string offset = nameEnd < close ? text.substr(nameEnd, close - nameEnd) : "";

    std::string name = mangled;
    if (!mangled.empty()) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
        // When demangling fails (a C name gives a nonzero status), the mangled text is kept.
        if (status == 0 && demangled) name = demangled.get();
    }
    // "lib.so(+0x10)" has no name at all, so it gets this placeholder.
    if (name.empty()) name = "<unknown>";
    return line + name + offset + " (" + module + ")" + address;
}

}  // namespace

std::string captureStackTrace(int skipFrames) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                         &std::free);
    std::string trace;
    // Frame 0 is this function.
    const int first = 1 + (skipFrames > 0 ? skipFrames : 0);
    for (int i = first; i < count; ++i) {
        // When backtrace_symbols returns null, each frame still gets a numbered "<unknown>" line.
        trace += symbols ? describeFrame(i - first, symbols.get()[i])
                         : "#" + std::to_string(i - first) + "  <unknown>";
        trace += '\n';
    }
    return trace;
}

}  // namespace veltrim::platform
