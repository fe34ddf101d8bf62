// What writes cut short by a kill leave behind (a temporary beside the server file and one
// beside system.reg) is gone after the next start, though the start chooses nothing, whether
// the prefix's Wine is idle or running.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "Wine.h"
#include "commands/Commands.h"
#include "game/CurrentServer.h"
#include "store/FactoryDefaults.h"

using namespace tolvane;
using namespace tolvane::test;
namespace fs = std::filesystem;

namespace {

class LeftoverTemporaries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }

    WinePrefix wine;
    platform::Prefix prefix{wine.root()};
    fs::path serverFile = wine.driveC() / "windows" / "TL.dat";
};

TEST_P(LeftoverTemporaries, AreGoneAfterAStartWithNoChoice) {
    const bool wineRunning = GetParam();
    // The server file and the choice exist, so that the start itself writes neither.
    WriteServerChoice(prefix, defaults::kLeagueServerAddress);
    {
        ServerStore store(serverFile, "C:\\WINDOWS\\TL.dat");
        store.OpenServerFile();
    }
    const std::string registryBefore = ReadFile(wine.systemReg());
    const std::string serverFileBefore = ReadFile(serverFile);
    const fs::path registryLeftover = wine.root() / ".system.reg.tolvane-Kq3ZvA";
    const fs::path serverFileLeftover = serverFile.parent_path() / ".TL.dat.tolvane-8hTw0b";
    WriteFile(registryLeftover, "WINE REGISTRY Version 2\n;; cut short");
    WriteFile(serverFileLeftover, std::string(1000, '\0'));

    std::optional<RunningWindowsProgram> game;
    if (wineRunning) {
        game.emplace(wine.root());
        ASSERT_TRUE(game->running());
    }
    ServerStore store(serverFile, "C:\\WINDOWS\\TL.dat");
    FakeView view;
    std::vector<platform::StartCommand> started;
    RecordingStarter starter(&started);
    Commands commands(store, prefix, view, nullptr, starter);
    commands.Start();

    EXPECT_FALSE(fs::exists(registryLeftover));
    EXPECT_FALSE(fs::exists(serverFileLeftover));
    EXPECT_EQ(store.record().CurrentServer.str(), defaults::kLeagueServerName);
    EXPECT_EQ(ReadFile(serverFile), serverFileBefore);
    if (!wineRunning) {
        EXPECT_EQ(ReadFile(wine.systemReg()), registryBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Wine, LeftoverTemporaries, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Running" : "Idle"); });

}  // namespace
