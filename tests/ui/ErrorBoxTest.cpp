// The top-level error handler: the full-stop rule and what a guarded handler lets through.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/ErrorBox.h"

namespace tolvane::ui {
namespace {

// One row of the table: label names the generated test, text goes into WithFullStop and shown is
// the result expected back.
struct FullStopCase {
    const char* label;
    std::string text;
    std::string shown;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case prints its input text in
// quotes instead of the struct's raw bytes.
void PrintTo(const FullStopCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FullStop : public ::testing::TestWithParam<FullStopCase> {};

// The cases pin the rule down by byte value: '/' (0x2F) sits above '.' (0x2E) and gets one, while
// '-' (0x2D), '!', ')', the quote and the blank sit below and get none. The 0xE9 case holds only
// if the byte is compared as unsigned. Empty text stays empty.
TEST_P(FullStop, AppendedOnlyAfterACharacterAboveTheFullStop) {
    EXPECT_EQ(WithFullStop(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FullStop,
    ::testing::Values(FullStopCase{"EndsInAQuote", "Failed to set data for 'Server List'",
                                   "Failed to set data for 'Server List'"},
                      FullStopCase{"EndsInALetter", "Cannot create file C:\\WINDOWS\\TL.dat",
                                   "Cannot create file C:\\WINDOWS\\TL.dat."},
                      FullStopCase{"EndsInADigit", "Error 5", "Error 5."},
                      FullStopCase{"EndsInAFullStop", "Done.", "Done."},
                      FullStopCase{"EndsInAnExclamationMark", "Stop!", "Stop!"},
                      FullStopCase{"EndsInABracket", "(see above)", "(see above)"},
                      FullStopCase{"EndsInABlank", "trailing blank ", "trailing blank "},
                      FullStopCase{"EndsInASlash", "ends in a slash/", "ends in a slash/."},    // '/' is just above '.'
                      FullStopCase{"EndsInAHyphen", "ends in a hyphen-", "ends in a hyphen-"},  // '-' is just below '.'
                      FullStopCase{"EndsInAByteAboveAscii", "caf\xE9", "caf\xE9."},  // byte 0xE9 counts as above
                      FullStopCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Guard, ReportsWhatEscapesAndStopsTheHandlerThere) {
    std::vector<std::string> shown;
    int stepsRun = 0;
    // The reporter comes first and the handler second; an escaping std::exception reaches the
    // reporter as its what() text.
    RunGuarded([&](const std::string& text) { shown.push_back(text); },
               [&] {
                   ++stepsRun;
                   throw std::runtime_error("Invalid data type for 'Server List'");
                   // A count of 1 shows nothing after the throw ran.
                   ++stepsRun;
               });
    EXPECT_EQ(stepsRun, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Invalid data type for 'Server List'"});

    // Anything thrown that is not a std::exception must still be reported with some text; only
    // that it is non-empty is checked.
    RunGuarded([&](const std::string& text) { shown.push_back(text); }, [] { throw 42; });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1].empty());

    // A reporter that fails itself still lets nothing out.
    EXPECT_NO_THROW(RunGuarded([](const std::string&) { throw std::runtime_error("box"); },
                               [] { throw std::runtime_error("handler"); }));
}

}  // namespace
}  // namespace tolvane::ui
