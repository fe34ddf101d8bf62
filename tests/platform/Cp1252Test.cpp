#include <gtest/gtest.h>

#include "platform/Cp1252.h"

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
        {"\u4E2D \u0394 \U0001F600", "? ? ?"},   // not in Windows-1252
        {"bad \xC3 \xFF", "bad ? ?"},             // ill-formed UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(Utf8FromCp1252("\xB7\x80\x81"), "\u00B7\u20AC\u0081");
}
