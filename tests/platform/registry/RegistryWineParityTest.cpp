// Odd registry files, read and written by this program and by Wine: for each, the game's
// stand-in (a 32-bit Windows program under the real Wine) and this program read "Server
// List" alike, and after this program writes it the game reads the new value while another
// key's value reads as it did before.
#include "platform/registry/Registry.h"

#include "TempPrefix.h"
#include "Wine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fs = std::filesystem;
using tolvane::platform::Registry;
using tolvane::platform::RegistryError;
using tolvane::platform::RegView;
using namespace tolvane::test;

namespace {

constexpr const char* kGameKey = "Software\\Battle.net\\Configuration";
constexpr const char* kValue = "Server List";
constexpr const char* kOtherKey = "Software\\Kelm";  // in the same 32-bit view
constexpr const char* kOther = "Other";

// Section headers as system.reg writes them for a 32-bit program's keys.
#define GAME "[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration] 1797136386\n"
#define OTHER "[Software\\\\Wow6432Node\\\\Kelm] 1797136386\n"

struct OddFile {
    const char* label;
    std::string lines;  // what follows the wineboot file's own lines
};
void PrintTo(const OddFile& c, std::ostream* os) { *os << c.label; }

const OddFile kOddFiles[] = {
    {"Plain", "\n" GAME "\"Server List\"=\"good\"\n" OTHER "\"Other\"=\"kept\"\n"},
    {"UnterminatedInASecondSection",
     "\n" GAME "\"Server List\"=\"good\"\n\n" OTHER "\"Other\"=\"kept\"\n\n" GAME "\"Server List\"=\"abc\n"},
    {"UnknownType", "\n" GAME "\"Server List\"=\"good\"\n\"Server List\"=foo:bar\n"},
    {"UnknownStringType", "\n" GAME "\"Server List\"=\"good\"\n\"Server List\"=str(9):\"x\"\n"},
    {"HexContinuedPastTheEnd",
     "\n" OTHER "\"Other\"=\"kept\"\n" GAME "\"Server List\"=\"good\"\n\"Server List\"=hex:01,\\\n"},
    {"HexWithJunk", "\n" GAME "\"Server List\"=\"good\"\n\"Server List\"=hex:4x\n"},
    {"HexOfTypeOneWith0x", "\n" GAME "\"Server List\"=hex(1):0x41,00,00,00\n"},
    {"HexOfNoTypeNumber", "\n" GAME "\"Server List\"=hex():41,00\n"},
    {"DwordWithJunk", "\n" GAME "\"Server List\"=dword:zz\n"},
    {"NoEqualsSign", "\n" GAME "\"Server List\"=\"good\"\n\"Server List\"\n"},
    {"NoData", "\n" GAME "\"Server List\"=\"good\"\n\"Server List\"=\n"},
    {"BrokenHeader", "\n" GAME "\"Server List\"=\"good\"\n[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration\n"
                     "\"Server List\"=\"never\"\n"},
    {"HeaderTakenAsData", "\n" OTHER "\"Bin\"=hex:01,02,\\\n" GAME "\"Server List\"=\"after\"\n"},
    {"ValuesAfterAHeaderTakenAsData",
     "\n" GAME "\"Server List\"=hex(1):61,00,\\\n" OTHER "\"Server List\"=\"inside\"\n\"Other\"=\"moved\"\n"},
    {"OtherKeyCutShort", "\n" GAME "\"Server List\"=\"good\"\n\n" OTHER "\"Other\"=hex:01,02,\\\n"},
    {"GameKeyCutShort", "\n" OTHER "\"Other\"=\"kept\"\n\n" GAME "\"A\"=hex:01,02,\\\n"},
    {"NoGameKey", "\n" OTHER "\"Other\"=hex:01,02,\\\n  03\n"},
    {"ExpandableString", "\n" GAME "\"Server List\"=str(2):\"%HOST%.example\"\n"},
    {"Number", "\n" GAME "\"Server List\"=dword:00000007\n"},
    {"IndentedLines", "\n  " GAME "\t\"Server List\" = \"spaced\"\n"},
};

// What a program reading as the game does ends up with: no value, an error, or text.
std::string ProgramReads(const fs::path& systemReg) {
    Registry registry(systemReg, RegView::Bits32);
    if (!registry.OpenKey(kGameKey, false) || !registry.ValueExists(kValue)) return "(none)";
    try {
        return "text:" + registry.ReadString(kValue);
    } catch (const RegistryError& e) {
        return std::string("error:") + e.what();
    }
}

// The same, from what Wine gave the game's stand-in.
std::string GameReads(const std::optional<GameRead>& read) {
    if (!read) return "(no answer)";
    if (read->open == 2 || read->query == 2) return "(none)";
    if (read->query != 0) return "query error " + std::to_string(read->query);
    if (read->data.empty()) return "text:";
    if (read->type == 1 || read->type == 2) return "text:" + read->Text();
    return "error:Invalid data type for 'Server List'";
}

std::string Raw(const std::optional<GameRead>& read) {
    if (!read) return "(no answer)";
    return std::to_string(read->open) + "/" + std::to_string(read->query) + "/" + std::to_string(read->type) + "/" +
           read->data;
}

class RegistryWineParity : public ::testing::TestWithParam<OddFile> {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }
};

TEST_P(RegistryWineParity, ReadsAndWritesAsWineDoes) {
    WinePrefix prefix;
    const std::string odd = ReadFile(prefix.systemReg()) + GetParam().lines;
    WriteFile(prefix.systemReg(), odd);
    const std::string programReads = ProgramReads(prefix.systemReg());

    const std::optional<GameRead> before = ReadAsTheGame(prefix.root());
    const std::optional<GameRead> otherBefore = ReadValueAsTheGame(prefix.root(), kOtherKey, kOther);
    StopWineServer(prefix.root());
    EXPECT_EQ(programReads, GameReads(before)) << Raw(before);

    // Wine wrote the file back as it understood it: the write goes into the odd file itself.
    WriteFile(prefix.systemReg(), odd);
    {
        Registry registry(prefix.systemReg(), RegView::Bits32);
        ASSERT_TRUE(registry.OpenKey(kGameKey, true));
        registry.WriteString(kValue, "chosen \xE9");
    }
    const std::optional<GameRead> after = ReadAsTheGame(prefix.root());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->type, 1u);
    EXPECT_EQ(after->data, std::string("chosen \xE9") + '\0');
    EXPECT_EQ(Raw(ReadValueAsTheGame(prefix.root(), kOtherKey, kOther)), Raw(otherBefore));
}

INSTANTIATE_TEST_SUITE_P(Files, RegistryWineParity, ::testing::ValuesIn(kOddFiles),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
