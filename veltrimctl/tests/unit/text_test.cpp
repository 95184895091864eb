// How texts from devices, profiles and files are shown: escaped where a terminal would act on
// them, and aligned in tables by what is shown.

#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace veltrimctl {
namespace {

TEST(VisibleTest, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Gaming", "Gaming"},
        {"Café ☕ 日本 😀", "Café ☕ 日本 😀"},
        {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
        // A window title set and the screen cleared.
        {"a\x1b]0;pwned\x07"
         "b\x1b[2J",
         "a\\e]0;pwned\\x07b\\e[2J"},
        {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x7f", "\\x7f"},
        // C1 controls: U+009B is a one-character CSI.
        {"\xc2\x9b"
         "2J \xc2\x80 \xc2\x9f \xc2\xa0",
         "\\x9b2J \\x80 \\x9f \xc2\xa0"},
        // Bidirectional overrides, embeddings, isolates and marks; a neighbour is kept.
        {"\u202eevil\u202c", "\\u202eevil\\u202c"},
        {"\u202a\u202b\u202d \u2066\u2067\u2068\u2069 \u200e\u200f\u061c \u2065\u202f",
         "\\u202a\\u202b\\u202d \\u2066\\u2067\\u2068\\u2069 \\u200e\\u200f\\u061c \u2065\u202f"},
        // Malformed UTF-8, byte by byte: stray continuation, bad lead, cut short, overlong,
        // surrogate, past U+10FFFF.
        {"\x80x\xff", "\\x80x\\xff"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
        {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(visible(text), shown) << shown;
        // Shown twice, nothing more changes: a message made of shown names stays as it is.
        EXPECT_EQ(visible(shown), shown) << shown;
    }
}

TEST(TableTest, AlignsColumnsByTheShownTexts) {
    EXPECT_EQ(table({{"ID", "NAME", "DEVICES"},
                     {"1", "a\x1b[2Jb", "3"},
                     {"2", "Café", "1"},
                     {"3", "x\ny", ""}}),
              "ID  NAME     DEVICES\n"
              "1   a\\e[2Jb  3\n"
              "2   Café     1\n"
              "3   x\\ny\n");
}

}  // namespace
}  // namespace veltrimctl
