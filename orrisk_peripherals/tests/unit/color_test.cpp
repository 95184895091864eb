/*
 * Tests colour conversion between integers and six-digit hex text, and the PeripheralType naming
 * functions. The hex tests use case tables, with the input printed on failure.
 */
#include "utils/color.h"

#include <gtest/gtest.h>

#include "domain/core/types.h"
#include "model_test_support.h"

namespace orrisk {
namespace {

// Opaque inputs give their red, green and blue bytes as lowercase hex. The table also pins down
// what non-opaque, zero, negative and over-wide values produce.
TEST(ColorTextTest, IntColorToHexWritesRedGreenBlue) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0xFFFF0000, "ff0000"},
        {0xFF00FF00, "00ff00"},
        {0xFF0000FF, "0000ff"},
        {0xFF000000, "000000"},
        {0xFFFFFFFF, "ffffff"},
        {0xFF0A0B0C, "0a0b0c"},
        // Not opaque: the first two hex digits are dropped and the rest padded on the right.
        {0x00FF0000, "000000"},
        {0x0A123456, "234560"},
        // Degenerate values still give six digits instead of failing.
        {0, "000000"},
        {-1, "ffffff"},
        {0x1FFFF0000, "ff0000"},
    };
    // std::hex makes a failing case print its input in hex.
    for (const auto& c : cases) EXPECT_EQ(intColorToHex(c.value), c.text) << std::hex << c.value;
}

// Only six hex digits in either case parse; the result gets an 0xFF alpha byte, e.g. "a1B2c3"
// gives 0xFFA1B2C3. Short, long, signed, spaced, prefixed, empty or missing text all fall back to
// kOpaqueWhite.
TEST(ColorTextTest, HexColorToIntAcceptsExactlySixHexDigits) {
    const struct {
        std::optional<std::string_view> text;
        std::int64_t value;
    } cases[] = {
        {"00FF00", 0xFF00FF00},       {"00ff00", 0xFF00FF00},   {"a1B2c3", 0xFFA1B2C3},
        {"000000", 0xFF000000},       {"0f0", kOpaqueWhite},    {"zzzzzz", kOpaqueWhite},
        {std::nullopt, kOpaqueWhite}, {"#00ff0", kOpaqueWhite}, {"ff00ff00", kOpaqueWhite},
        {"", kOpaqueWhite},           {"+12345", kOpaqueWhite}, {"-12345", kOpaqueWhite},
        {"12345 ", kOpaqueWhite},     {" 12345", kOpaqueWhite}, {"0x1234", kOpaqueWhite},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexColorToInt(c.text), c.value) << (c.text ? std::string(*c.text) : "none");
    }
}

// Round trips hold only for opaque colours, since the text form carries no alpha.
TEST(ColorTextTest, TextFormRoundTripsOpaqueColours) {
    for (std::int64_t color : {0xFF000000LL, 0xFFFF0000LL, 0xFF123456LL, 0xFFFEDCBALL}) {
        EXPECT_EQ(hexColorToInt(intColorToHex(color)), color);
    }
}

// The enum values must run 0 to 3 in table order, and toString adds the "PeripheralType." prefix.
// Name lookup is case-sensitive, so "Mouse" and "" give nullopt.
TEST(PeripheralTypeTest, NameTextsAndTextForm) {
    const struct {
        PeripheralType type;
        const char* name;
    } cases[] = {{PeripheralType::mouse, "mouse"},
                 {PeripheralType::keyboard, "keyboard"},
                 {PeripheralType::headset, "headset"},
                 {PeripheralType::all, "all"}};
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), index++);
        EXPECT_EQ(peripheralTypeName(c.type), c.name);
        EXPECT_EQ(toString(c.type), std::string("PeripheralType.") + c.name);
        EXPECT_EQ(peripheralTypeFromName(c.name), c.type);
    }
    EXPECT_EQ(peripheralTypeFromName("Mouse"), std::nullopt);
    EXPECT_EQ(peripheralTypeFromName(""), std::nullopt);
}

}  // namespace
}  // namespace orrisk
