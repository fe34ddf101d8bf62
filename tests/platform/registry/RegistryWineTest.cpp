// The registry against real Wine, with the game's stand-in (a 32-bit Windows program reading
// through RegOpenKeyExA and RegQueryValueExA) as the witness of what the game reads.
#include "platform/Prefix.h"
#include "platform/registry/RegWineServer.h"
#include "platform/registry/Registry.h"

#include "TempPrefix.h"
#include "Wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using tolvane::platform::Prefix;
using tolvane::platform::Registry;
using tolvane::platform::RegistryError;
using tolvane::platform::RegView;
using tolvane::platform::reg::WineServerRunning;
using namespace tolvane::test;

namespace {

constexpr const char* kBattleNet = "Software\\Battle.net\\Configuration";
constexpr const char* kServerList = "Server List";
// "Kelm·fest é 1.2.3.4;gx.example" in Windows-1252, as the game's A-calls see it
const std::string kAddress =
    "Kelm\xB7"
    "fest \xE9 1.2.3.4;gx.example";
constexpr int kRegSz = 1;
constexpr long kNotFound = 2;

class RegistryWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }

    static void Write(const fs::path& systemReg, const std::string& value) {
        Registry registry(systemReg, RegView::Bits32);
        ASSERT_TRUE(registry.OpenKey(kBattleNet, true));
        registry.WriteString(kServerList, value);
    }

    static void ExpectGameReads(const fs::path& prefix, const std::string& value) {
        const std::optional<GameRead> read = ReadAsTheGame(prefix);
        ASSERT_TRUE(read) << "the game's stand-in gave no answer";
        EXPECT_EQ(read->open, 0);
        EXPECT_EQ(read->query, 0);
        EXPECT_EQ(read->type, kRegSz);
        EXPECT_EQ(read->data, value + '\0');
    }
};

struct ArchCase {
    const char* label;
    WineArch arch;
    const char* header;  // the section the game's key takes in system.reg
};
void PrintTo(const ArchCase& c, std::ostream* os) { *os << c.label; }

class RegistryWineArch : public RegistryWine, public ::testing::WithParamInterface<ArchCase> {};

TEST_P(RegistryWineArch, WineReadsTheValueWrittenIntoAWinebootPrefix) {
    WinePrefix prefix(GetParam().arch);
    const std::string before = ReadFile(prefix.systemReg());
    Write(prefix.systemReg(), kAddress);

    // Only the key's new section came in; every line Wine wrote is still there, in order.
    auto lines = SplitLines(ReadFile(prefix.systemReg()));
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with(std::string(GetParam().header) + " ");
    });
    ASSERT_NE(header, lines.end());
    ASSERT_LT(header + 3, lines.end());
    EXPECT_TRUE(header[1].starts_with("#time="));
    EXPECT_EQ(header[2], "\"Server List\"=\"Kelm\\x00b7fest \\xe9 1.2.3.4;gx.example\"");
    EXPECT_EQ(header[3], "");
    lines.erase(header, header + 4);
    EXPECT_TRUE(lines == SplitLines(before)) << "lines of the wineboot file changed";

    ExpectGameReads(prefix.root(), kAddress);
    if (GetParam().arch == WineArch::Win64) {
        // The 64-bit view is left as it was.
        const std::optional<GameRead> native = ReadAsTheGame(prefix.root(), true);
        ASSERT_TRUE(native);
        EXPECT_EQ(native->open, kNotFound);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, RegistryWineArch,
    ::testing::Values(ArchCase{"Win64", WineArch::Win64, "[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration]"},
                      ArchCase{"Win32", WineArch::Win32, "[Software\\\\Battle.net\\\\Configuration]"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryWine, WriteWhileAWineserverRunsIsNotLost) {
    WinePrefix prefix;
    RunningWindowsProgram game(prefix.root());  // its wineserver holds the registry as it was
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(WineServerRunning(prefix.root()));
    const std::string value = kAddress + " \"quoted\" \\back\\";
    Write(prefix.systemReg(), value);
    ExpectGameReads(prefix.root(), value);

    game.Stop();  // the wineserver writes its registry back over the file
    EXPECT_FALSE(WineServerRunning(prefix.root()));
    const std::string text = ReadFile(prefix.systemReg());
    EXPECT_NE(text.find("[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration]"), std::string::npos);
    Registry registry(prefix.systemReg(), RegView::Bits32);
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    EXPECT_EQ(registry.ReadString(kServerList), value);
    ExpectGameReads(prefix.root(), value);
}

// While Wine runs, a read sees what Wine holds now, not the file it last wrote.
TEST_F(RegistryWine, ReadWhileAWineserverRunsSeesWhatWineHolds) {
    WinePrefix prefix;
    RunningWindowsProgram game(prefix.root());
    ASSERT_TRUE(game.running());
    {
        Registry registry(prefix.systemReg(), RegView::Bits32);
        EXPECT_FALSE(registry.OpenKey(kBattleNet, false));  // no such key yet
    }
    const std::string typed =
        "Kelm\xC2\xB7"
        "fest \xC3\xA9 \"q\" \\b\\ %PATH%";  // UTF-8, for reg
    ASSERT_TRUE(WineSetAsTheGame(prefix.root(), kBattleNet, kServerList, typed));
    {
        Registry registry(prefix.systemReg(), RegView::Bits32);
        ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
        ASSERT_TRUE(registry.ValueExists(kServerList));
        EXPECT_EQ(registry.ReadString(kServerList),
                  "Kelm\xB7"
                  "fest \xE9 \"q\" \\b\\ %PATH%");
    }
    // A number is no server address, whether Wine or the file holds it.
    ASSERT_EQ(RunWine(prefix.root(), {"wine", "reg", "add", std::string("HKLM\\") + kBattleNet, "/v", kServerList, "/t",
                                      "REG_DWORD", "/d", "7", "/f", "/reg:32"})
                  .status,
              0);
    Registry registry(prefix.systemReg(), RegView::Bits32);
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    EXPECT_THROW(registry.ReadString(kServerList), RegistryError);
}

// A home folder of its own, so that Prefix::Locate makes the program's prefix there.
class OwnPrefixHome {
public:
    OwnPrefixHome() : home_(MakeTempDir("home")) {
        for (const char* name : {"HOME", "WINEPREFIX", "XDG_DATA_HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("WINEPREFIX");
        unsetenv("XDG_DATA_HOME");
    }
    ~OwnPrefixHome() {
        StopWineServer(home_ / ".local/share/tolvane/prefix");
        unsetenv("WINEPREFIX");
        unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    const fs::path& home() const { return home_; }

private:
    fs::path home_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RegistryWine, WineAdoptsTheProgramsOwnPrefix) {
    OwnPrefixHome own;
    const Prefix prefix = Prefix::Locate();
    ASSERT_EQ(prefix.root(), own.home() / ".local/share/tolvane/prefix");

    Write(prefix.systemReg(), kAddress);
    // Wine fills the prefix in and keeps what is already there.
    ASSERT_EQ(RunWine(prefix.root(), {"wineboot", "-u"}).status, 0);
    WaitWineServer(prefix.root());
    ExpectGameReads(prefix.root(), kAddress);
}

}  // namespace
