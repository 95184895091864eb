/*
 * Generic forms of the typed accessors: each first checks that the field is set, then downcasts
 * it, raising NotInitializedError or TypeError with the given class name. The messages have the
 * same wording as Mouse's own accessors, so callers see the same errors either way.
 */
#pragma once

// Template bodies of Peripheral's typed accessors; included by peripheral.h only.

#include <string>

#include "domain/peripherals/peripheral.h"
#include "utils/errors.h"

namespace orrisk {

template <typename T>
std::shared_ptr<const T> Peripheral::typedConfig(const char* className) const {
    if (!_config) throw NotInitializedError("Field \"config\" has not been initialized");
    auto typed = std::dynamic_pointer_cast<const T>(_config);
    if (!typed) throw TypeError(std::string("Field \"config\" is not a ") + className);
    return typed;
}

template <typename T>
std::shared_ptr<const T> Peripheral::typedConfigOptions(const char* className) const {
    if (!_configOptions) {
        throw NotInitializedError("Field \"configOptions\" has not been initialized");
    }
    auto typed = std::dynamic_pointer_cast<const T>(_configOptions);
    if (!typed) throw TypeError(std::string("Field \"configOptions\" is not a ") + className);
    return typed;
}

}  // namespace orrisk
