// Uninstall on a real prefix, seen through a fake window.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreInPrefix.h"
#include "TempPrefix.h"
#include "store/Uninstall.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// One row of the table: the fake window's answers in order, the data files written beforehand, and
// what must hold afterwards (files gone, a second box asked, what Uninstall returns).
struct UninstallCase {
    const char* label;
    std::vector<Answer> answers;
    std::vector<std::string> present;  // data files there before, by their names on disk
    bool filesGone;
    bool secondBox;
    bool terminate;
};
// A failing row is printed by its label.
void PrintTo(const UninstallCase& c, std::ostream* os) { *os << c.label; }

class UninstallTest : public ::testing::TestWithParam<UninstallCase>, protected test::StoreInPrefix {
protected:
    // The data files lie in the windows folder on the prefix's drive C.
    fs::path Windows() const { return dir.driveC() / "windows"; }
};

TEST_P(UninstallTest, AsksDeletesTheDataFilesAndSaysWhetherToEnd) {
    const UninstallCase& c = GetParam();
    fs::remove(dir.serverFile());
    for (const auto& name : c.present) test::WriteFile(Windows() / name, "data");
    // A file with another name must survive every row, so deletion goes by name, not by folder.
    test::WriteFile(Windows() / "Other.dat", "keep");
    view.answers = c.answers;

    const bool terminate = commands.Uninstall();

    EXPECT_EQ(terminate, c.terminate);
    for (const auto& name : c.present) EXPECT_EQ(fs::exists(Windows() / name), !c.filesGone) << name;
    EXPECT_TRUE(fs::exists(Windows() / "Other.dat"));
    // Cancel or closing the first box stops after one question; every row that answers Ok first
    // also gets the second, OK-only box.
    ASSERT_EQ(view.asked.size(), c.secondBox ? 2u : 1u);
    EXPECT_EQ(view.asked[0].kind, Question::Warning);
    EXPECT_EQ(view.asked[0].text, "This will uninstall Tolvane!");
    if (c.secondBox) {
        EXPECT_EQ(view.asked[1].kind, Question::WarningOkOnly);
        EXPECT_EQ(view.asked[1].text, "Click OK and delete the Tolvane executable immediately.");
    }
    // No row makes the view record a cue.
    EXPECT_TRUE(view.cues.empty());
}

// The data file names as the first rows write them; the last row writes them in other letter
// cases, and they must still be deleted.
const std::vector<std::string> kAllThree{"Qivtl.dat", "Servers.dat", "TL.dat"};

// The files go once the first box gets Ok, even if the second box is closed; only the returned
// value differs then.
INSTANTIATE_TEST_SUITE_P(
    Answers, UninstallTest,
    ::testing::Values(
        UninstallCase{"CancelKeepsEverything", {Answer::Cancel}, kAllThree, false, false, false},
        UninstallCase{"ClosedFirstBoxKeepsEverything", {Answer::Closed}, kAllThree, false, false, false},
        UninstallCase{"OkThenOkEnds", {Answer::Ok, Answer::Ok}, kAllThree, true, true, true},
        UninstallCase{"SecondBoxClosedStaysOpen", {Answer::Ok, Answer::Closed}, kAllThree, true, true, false},
        UninstallCase{"NoFilesStillAsksAndEnds", {Answer::Ok, Answer::Ok}, {}, true, true, true},
        UninstallCase{"NamesInAnyLetterCase",
                      {Answer::Ok, Answer::Ok},
                      {"QIVTL.DAT", "servers.dat", "Tl.Dat"},
                      true,
                      true,
                      true}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder under a data file's name stays, yet Uninstall still returns true and removes the server
// file.
TEST_F(UninstallTest, AFolderBearingADataFileNameIsLeftAlone) {
    fs::create_directories(Windows() / "Servers.dat" / "inside");
    view.answers = {Answer::Ok, Answer::Ok};

    EXPECT_TRUE(commands.Uninstall());
    EXPECT_TRUE(fs::is_directory(Windows() / "Servers.dat" / "inside"));
    EXPECT_FALSE(fs::exists(dir.serverFile()));
}

}  // namespace
}  // namespace tolvane
