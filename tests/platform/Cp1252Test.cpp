#include <gtest/gtest.h>

#include "platform/Cp1252.h"

#include <optional>
#include <string>

using namespace tolvane::platform;

TEST(Cp1252, RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all)), all);
}

TEST(Cp1252, ConvertsTheCharactersOfTheWindow) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"Current Server  \u00B7  ", "Current Server  \xB7  "},
        {"\u00AB Add \u00BB", "\xAB Add \xBB"},
        {"\u20AC \u2122 \u0153", "\x80 \x99 \x9C"},
        {"\u4E2D \u0394 \U0001F600", "? ? ?"},  // not in Windows-1252
        {"bad \xC3 \xFF", "bad ? ?"},           // ill-formed UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(Utf8FromCp1252("\xB7\x80\x81"), "\u00B7\u20AC\u0081");
}

// One sequence at a time, as the window's edge and the registry's text both read it: an
// ill-formed sequence yields nothing and is passed over up to the byte that does not fit.
TEST(Cp1252, DecodesOneUtf8SequenceAtATime) {
    struct Case {
        std::string bytes;
        std::optional<char32_t> codePoint;
        std::size_t used;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9!", U'\u00E9', 2},
        {"\xE2\x82\xAC", U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\x80", std::nullopt, 1},      // a continuation byte on its own
        {"\xFF\x80", std::nullopt, 1},  // no lead byte of any length
        {"\xE2\x82"
         "A",
         std::nullopt, 2},                      // cut short by a byte that does not continue it
        {"\xE2\x82", std::nullopt, 2},          // cut short by the end
        {"\xC0\xAF", std::nullopt, 2},          // overlong
        {"\xED\xA0\x80", std::nullopt, 3},      // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt, 4},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, pos), c.codePoint) << c.bytes;
        EXPECT_EQ(pos, c.used) << c.bytes;
    }
}
