#pragma once

#include <cstdint>
#include <random>

namespace orrisk {

// The pseudo-random generator that each options object owns. Unseeded (from std::random_device)
// by default; tests seed it to make draws reproducible.
class RandomSource {
public:
    RandomSource();
    explicit RandomSource(std::uint64_t seed);

    void seed(std::uint64_t seed);
    // A uniform integer in [0, n); n below 1 fails with ArgumentError.
    std::int64_t nextInt(std::int64_t n);

private:
    std::mt19937_64 _engine;
};

}  // namespace orrisk
