/*
 * Lets tests steer a FrontApplication by hand. start keeps the callback unless the fake was made
 * unavailable; bring clears a pid's closed mark and reports the program; close marks a pid so
 * isRunning turns false. The static helpers build FrontProgram values for these calls.
 */
#pragma once

#include <set>
#include <string>
#include <utility>

#include "platform/front_application.h"

namespace veltrim::platform {

// The program in front on demand, for tests: bring() reports a program as the system would;
// close() ends one, so that isRunning says so.
class FakeFrontApplication : public FrontApplication {
public:
    explicit FakeFrontApplication(bool available = true) : _available(available) {}

    Availability start(std::function<void(const FrontProgram&)> changed) override {
        if (!_available) return {false, "no way to know the front window here"};
        _changed = std::move(changed);
        return {true, "fake front window"};
    }

    // Only programs can end; every other kind counts as running whatever its pid.
    bool isRunning(const FrontProgram& program) const override {
        return program.kind != FrontProgram::Kind::program || !_closed.contains(program.pid);
    }

    // Nothing is reported before start has stored a callback, but the closed mark is cleared even
    // then.
    void bring(const FrontProgram& program) {
        _closed.erase(program.pid);
        if (_changed) _changed(program);
    }
    void close(const FrontProgram& program) { _closed.insert(program.pid); }

    // The name is the path's file name in the platform's native path style.
    static FrontProgram program(std::int64_t pid, std::string path) {
        FrontProgram front;
        front.kind = FrontProgram::Kind::program;
        front.pid = pid;
        front.identity.name = fileNameOf(path, nativePathStyle());
        front.identity.path = std::move(path);
        return front;
    }
    static FrontProgram of(FrontProgram::Kind kind, std::int64_t pid = 0) {
        FrontProgram front;
        front.kind = kind;
        front.pid = pid;
        return front;
    }

private:
    bool _available;
    std::function<void(const FrontProgram&)> _changed;
    std::set<std::int64_t> _closed;
};

}  // namespace veltrim::platform
