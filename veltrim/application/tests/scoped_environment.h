#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace veltrim::testing {

// Sets an environment variable for a test's scope and puts the earlier value back after it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        set(value);
    }
    ~ScopedEnvironment() { set(_old.value_or(std::string())); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::string& value) {
#ifdef _WIN32
        _putenv_s(_name, value.c_str());
#else
        if (value.empty()) {
            unsetenv(_name);
        } else {
            setenv(_name, value.c_str(), 1);
        }
#endif
    }

    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace veltrim::testing
