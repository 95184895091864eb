#pragma once

// Helpers shared by the model's unit tests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace orrisk::testing {

inline nlohmann::ordered_json parse(const std::string& text) {
    return nlohmann::ordered_json::parse(text);
}

// Compact text of a JSON value as the model writes it.
inline std::string compact(const nlohmann::ordered_json& json) {
    return json.dump();
}

// The draws an identically seeded options generator must make.
class ReferenceDraws {
public:
    explicit ReferenceDraws(std::uint64_t seed) : _engine(seed) {}
    std::int64_t nextInt(std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(0, n - 1)(_engine);
    }

private:
    std::mt19937_64 _engine;
};

// Runs `action` and checks that it throws `E` whose message contains `fragment`.
template <typename E, typename F>
void expectThrowWith(F&& action, const std::string& fragment) {
    try {
        action();
        ADD_FAILURE() << "expected an exception mentioning " << fragment;
    } catch (const E& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(fragment));
    }
}

}  // namespace orrisk::testing
