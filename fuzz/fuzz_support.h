// Shared by the fuzz targets: what counts as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "utils/errors.h"

namespace veltrim::fuzz {

// Runs `action`. The core's own errors (orrisk::Error: a bad answer read as such) are expected;
// any other exception escaped a reader that should have turned it into one, and is a finding.
template <typename Action>
bool expectOnlyCoreErrors(const char* what, Action&& action) {
    try {
        action();
        return true;
    } catch (const orrisk::Error&) {
        return false;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: unexpected %s: %s\n", what, typeid(error).name(), error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected exception\n", what);
        std::abort();
    }
}

// A property that must hold; a finding when it does not.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

}  // namespace veltrim::fuzz
