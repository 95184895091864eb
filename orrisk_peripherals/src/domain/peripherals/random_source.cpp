/*
 * Implements the generator: a 64-bit Mersenne Twister engine seeded from the system's random
 * device or from a given value, drawing bounded integers.
 */
#include "domain/peripherals/random_source.h"

#include "utils/errors.h"

namespace orrisk {

namespace {
std::uint64_t freshSeed() {
    std::random_device device;
    // Two draws are joined into one 64-bit seed, the first shifted into the high half.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

RandomSource::RandomSource() : _engine(freshSeed()) {}

RandomSource::RandomSource(std::uint64_t seed) : _engine(seed) {}

void RandomSource::seed(std::uint64_t seed) {
    _engine.seed(seed);
}

std::int64_t RandomSource::nextInt(std::int64_t n) {
    if (n < 1) throw ArgumentError("nextInt needs a positive bound, got " + std::to_string(n));
    return std::uniform_int_distribution<std::int64_t>(0, n - 1)(_engine);
}

}  // namespace orrisk
