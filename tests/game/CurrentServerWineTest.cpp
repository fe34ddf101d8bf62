// The current server against real Wine: a value Wine wrote chooses the server at start-up,
// and a server chosen here is what Wine's own reg tool reads back.
#include <gtest/gtest.h>

#include "FakeView.h"
#include "TempPrefix.h"
#include "Wine.h"
#include "game/CurrentServer.h"
#include "store/ServerList.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

class CurrentServerWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WineAvailable()) GTEST_SKIP() << "Wine is not installed (setup.sh installs it)";
    }
    // The registry is a wineboot prefix's; the server file lives in a prefix of its own so
    // that the shared wineboot drive C stays untouched.
    WinePrefix wine;
    TempPrefix files;
    platform::Prefix prefix{wine.root()};
    ServerStore store{files.serverFile(), "C:\\WINDOWS\\TL.dat"};
    FakeView view;

    void StartUp() {
        store.OpenServerFile();
        MatchRegistryServer(store, prefix);
        RefreshServerList(store, view);
    }
};

}  // namespace

TEST_F(CurrentServerWine, ValueWrittenByWineMakesItsServerCurrent) {
    const auto added = RunWine(wine.root(), {"wine", "reg", "add", "HKLM\\Software\\Battle.net\\Configuration", "/v",
                                             "Server List", "/d", "vexmoor.kelm.example", "/f"});
    ASSERT_EQ(added.status, 0);
    StopWineServer(wine.root());  // the registry reaches system.reg when the server goes

    StartUp();
    EXPECT_EQ(store.record().CurrentServer.str(), "Vexmoor");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{2});
    EXPECT_EQ(view.status, "Current Server  \xB7  Vexmoor");
}

TEST_F(CurrentServerWine, ChosenServerIsWhatWineReads) {
    StartUp();
    const auto before = SplitLines(ReadFile(wine.systemReg()));
    view.highlighted = 1;
    ServerListClickCheck(store, prefix, view);

    EXPECT_EQ(WineRegQuery(wine.root(), kBattleNetKey, kServerListValue), "192.0.2.45");
    // Start-up created the key; the choice changed its one value line and nothing else.
    auto after = SplitLines(ReadFile(wine.systemReg()));
    ASSERT_EQ(after.size(), before.size() + 1);
    std::vector<std::string> added;
    std::vector<std::string> rest;
    std::size_t j = 0;
    for (const auto& line : after) {
        if (j < before.size() && line == before[j]) {
            rest.push_back(line);
            ++j;
        } else {
            added.push_back(line);
        }
    }
    EXPECT_EQ(rest, before);
    EXPECT_EQ(added, std::vector<std::string>{"\"Server List\"=\"192.0.2.45\""});
}
