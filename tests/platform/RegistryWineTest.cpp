// The registry against real Wine: what this program writes, Wine's own reg tool reads.
#include "platform/Cp1252.h"
#include "platform/Prefix.h"
#include "platform/RegWineServer.h"
#include "platform/Registry.h"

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
using tolvane::platform::Utf8FromCp1252;
using tolvane::platform::reg::WineServerRunning;
using namespace tolvane::test;

namespace {

constexpr const char* kBattleNet = "Software\\Battle.net\\Configuration";
constexpr const char* kServerList = "Server List";
// "Kelm·fest é 1.2.3.4;gx.example" in Windows-1252
const std::string kAddress = "Kelm\xB7" "fest \xE9 1.2.3.4;gx.example";

class RegistryWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WineAvailable()) GTEST_SKIP() << "Wine is not installed (setup.sh installs it)";
    }

    static void Write(const fs::path& systemReg, const std::string& value) {
        Registry registry(systemReg);
        ASSERT_TRUE(registry.OpenKey(kBattleNet, true));
        registry.WriteString(kServerList, value);
    }
};

TEST_F(RegistryWine, WineReadsTheValueWrittenIntoAWinebootPrefix) {
    WinePrefix prefix;
    const std::string before = ReadFile(prefix.systemReg());
    Write(prefix.systemReg(), kAddress);

    // Only the new key's section came in; every line Wine wrote is still there, in order.
    auto lines = SplitLines(ReadFile(prefix.systemReg()));
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("[Software\\\\Battle.net\\\\Configuration] ");
    });
    ASSERT_NE(header, lines.end());
    ASSERT_LT(header + 3, lines.end());
    EXPECT_TRUE(header[1].starts_with("#time="));
    EXPECT_EQ(header[2], "\"Server List\"=\"Kelm\\x00b7fest \\xe9 1.2.3.4;gx.example\"");
    EXPECT_EQ(header[3], "");
    lines.erase(header, header + 4);
    EXPECT_TRUE(lines == SplitLines(before)) << "lines of the wineboot file changed";

    EXPECT_EQ(WineRegQuery(prefix.root(), kBattleNet, kServerList), Utf8FromCp1252(kAddress));
}

TEST_F(RegistryWine, WriteWhileAWineserverRunsIsNotLost) {
    WinePrefix prefix;
    StartWineServer(prefix.root());  // it holds the registry as it was
    ASSERT_TRUE(WineServerRunning(prefix.root()));
    const std::string value = kAddress + " \"quoted\" \\back\\";
    Write(prefix.systemReg(), value);
    EXPECT_EQ(WineRegQuery(prefix.root(), kBattleNet, kServerList), Utf8FromCp1252(value));

    StopWineServer(prefix.root());  // it writes its registry back over the file
    EXPECT_FALSE(WineServerRunning(prefix.root()));
    Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    EXPECT_EQ(registry.ReadString(kServerList), value);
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
    // Wine fills the prefix in on first use and keeps what is already there.
    EXPECT_EQ(WineRegQuery(prefix.root(), kBattleNet, kServerList), Utf8FromCp1252(kAddress));
}

}  // namespace
