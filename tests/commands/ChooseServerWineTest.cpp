// The current server against real Wine: a value set as the game would set it chooses the
// server at start-up, whether Wine is idle or running, and a server chosen here is what the
// game's stand-in (a 32-bit Windows program) reads.
#include <gtest/gtest.h>

#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "Wine.h"
#include "commands/Commands.h"
#include "game/CurrentServer.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

class CurrentServerWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }
    void StartUp() { commands.Start(); }

    WinePrefix wine;
    platform::Prefix prefix{wine.root()};
    ServerStore store{wine.driveC() / "windows" / "TL.dat", "C:\\WINDOWS\\TL.dat"};
    FakeView view;
    std::vector<platform::StartCommand> started;
    RecordingStarter starter{&started};
    Commands commands{store, prefix, view, nullptr, starter};
};

class CurrentServerWineState : public CurrentServerWine, public ::testing::WithParamInterface<bool> {};

TEST_P(CurrentServerWineState, ValueWrittenByWineMakesItsServerCurrent) {
    const bool wineRunning = GetParam();
    std::optional<RunningWindowsProgram> game;
    if (wineRunning) {
        game.emplace(wine.root());
        ASSERT_TRUE(game->running());
    }
    ASSERT_TRUE(WineSetAsTheGame(wine.root(), kBattleNetKey, kServerListValue, "vexmoor.kelm.example"));
    if (!wineRunning) StopWineServer(wine.root());  // the registry reaches system.reg when the server goes

    StartUp();
    EXPECT_EQ(store.record().CurrentServer.str(), "Vexmoor");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{2});
    EXPECT_EQ(view.status, "Current Server  \xB7  Vexmoor");
}

INSTANTIATE_TEST_SUITE_P(Wine, CurrentServerWineState, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Running" : "Idle"); });

TEST_F(CurrentServerWine, ChosenServerIsWhatWineReads) {
    StartUp();
    const auto before = SplitLines(ReadFile(wine.systemReg()));
    view.highlighted = 1;
    commands.ChooseServer();

    const std::optional<GameRead> read = ReadAsTheGame(wine.root());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->query, 0);
    EXPECT_EQ(read->data, std::string("192.0.2.45") + '\0');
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

}  // namespace
