// What the game reads, end to end: a server chosen in the real window, then Play Starcraft
// starting the game's stand-in (a 32-bit Windows program reading "Server List" through the
// Windows API) through the real Wine, in 64- and 32-bit prefixes made by wineboot, in the
// program's own prefix once Wine has completed it, and while the prefix's Wine runs.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "PaintCounter.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "Wine.h"
#include "platform/registry/Registry.h"
#include "store/ServerStore.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"

namespace fs = std::filesystem;
using namespace tolvane::test;

namespace tolvane::ui {
namespace {

constexpr const char* kKelmfest = "192.0.2.45";
constexpr const char* kVexmoor = "vexmoor.kelm.example";

class GameReadsChoice : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
        // The game inherits this program's environment: keep Wine quiet and without prompts.
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    }

    void Open(const fs::path& prefix) {
        TMainFormServices services;
        services.reportError = [this](const std::string& text) { errors.push_back(text); };
        form = std::make_unique<TMainForm>(platform::Prefix(prefix), std::move(services));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // A press on the row's check box, as the player chooses a server.
    void Choose(int row) {
        QTest::mouseClick(test::Find<TCheckListBox>(*form, "ServerList")->viewport(), Qt::LeftButton, Qt::NoModifier,
                          test::Find<TCheckListBox>(*form, "ServerList")->CheckBoxRect(row).center());
    }

    // Play Starcraft, and what the game then read.
    std::optional<GameRead> PlayAndRead(const fs::path& prefix) {
        QTest::mouseClick(test::Find<THyperLabel>(*form, "BtnLaunchSC"), Qt::LeftButton);
        return WaitForGameRead(prefix);
    }

    static void ExpectAddress(const std::optional<GameRead>& read, const std::string& address) {
        ASSERT_TRUE(read) << "the game's stand-in gave no answer";
        EXPECT_EQ(read->open, 0);
        EXPECT_EQ(read->query, 0);
        EXPECT_EQ(read->type, 1u);  // REG_SZ
        EXPECT_EQ(read->data, address + '\0');
    }

    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
};

class GameReadsChoiceInPrefix : public GameReadsChoice, public ::testing::WithParamInterface<WineArch> {};

TEST_P(GameReadsChoiceInPrefix, ServerChosenInTheWindowIsWhatTheGameReads) {
    WinePrefix prefix(GetParam());
    InstallGameStandIn(prefix.root());
    Open(prefix.root());
    Choose(1);
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Kelmfest -GX-");
    ExpectAddress(PlayAndRead(prefix.root()), kKelmfest);
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Wineboot, GameReadsChoiceInPrefix, ::testing::Values(WineArch::Win64, WineArch::Win32),
                         [](const auto& info) {
                             return std::string(info.param == WineArch::Win64 ? "Win64" : "Win32");
                         });

TEST_F(GameReadsChoice, InTheProgramsOwnPrefixOnceWineHasCompletedIt) {
    const fs::path home = MakeTempDir("home");
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"HOME", "WINEPREFIX", "XDG_DATA_HOME"})
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    setenv("HOME", home.c_str(), 1);
    unsetenv("WINEPREFIX");
    unsetenv("XDG_DATA_HOME");
    const platform::Prefix prefix = platform::Prefix::Locate();
    ASSERT_EQ(prefix.root(), home / ".local/share/tolvane/prefix");

    Open(prefix.root());
    Choose(1);  // Wine has never run here
    ASSERT_EQ(RunWine(prefix.root(), {"wineboot", "-u"}).status, 0);
    WaitWineServer(prefix.root());
    InstallGameStandIn(prefix.root());
    ExpectAddress(PlayAndRead(prefix.root()), kKelmfest);

    WaitWineServer(prefix.root());
    Choose(2);  // Wine idle again, the prefix now Wine's own
    ExpectAddress(PlayAndRead(prefix.root()), kVexmoor);
    EXPECT_TRUE(errors.empty());

    form.reset();
    StopWineServer(prefix.root());
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    std::error_code ec;
    fs::remove_all(home, ec);
}

TEST_F(GameReadsChoice, WhileWineRunsEveryWayGoesThroughWine) {
    WinePrefix prefix;
    InstallGameStandIn(prefix.root());
    RunningWindowsProgram game(prefix.root());  // as if the game were being played
    ASSERT_TRUE(game.running());

    // Start-up reads a value set through Wine a moment before, not the file Wine last wrote.
    ASSERT_TRUE(WineSetAsTheGame(prefix.root(), "Software\\Battle.net\\Configuration", "Server List", kVexmoor));
    Open(prefix.root());
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Vexmoor");

    // The window stays alive while Wine takes the choice: timers run and it repaints.
    PaintCounter painted;
    test::Find<QLabel>(*form, "LblStatus")->installEventFilter(&painted);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        test::Find<QLabel>(*form, "LblStatus")->update();
    });
    ticker.start(5);
    const int paintsBefore = painted.paints;
    Choose(1);
    const int ticksDuring = ticks;
    const int paintsDuring = painted.paints - paintsBefore;
    ticker.stop();
    EXPECT_GT(ticksDuring, 0);
    EXPECT_GT(paintsDuring, 0);
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Kelmfest -GX-");

    ExpectAddress(PlayAndRead(prefix.root()), kKelmfest);

    // Closing the window while Wine takes a choice waits until the choice is made.
    bool openWhileWineWorks = false;
    QTimer::singleShot(0, form.get(), [&] {
        form->close();
        openWhileWineWorks = form->isVisible();
    });
    Choose(2);
    EXPECT_TRUE(openWhileWineWorks);
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Vexmoor");
    QTest::qWait(50);
    EXPECT_FALSE(form->isVisible());
    ExpectAddress(ReadAsTheGame(prefix.root()), kVexmoor);

    // When Wine ends, it writes its registry back, and the file holds the choice.
    game.Stop();
    WaitWineServer(prefix.root());
    EXPECT_NE(ReadFile(prefix.systemReg()).find("[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration]"),
              std::string::npos);
    platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
    ASSERT_TRUE(registry.OpenKey("Software\\Battle.net\\Configuration", false));
    EXPECT_EQ(registry.ReadString("Server List"), kVexmoor);
    EXPECT_TRUE(errors.empty());
}

// Play Starcraft starts the game as a shortcut would, in its own folder: where the search found
// it, under a path longer than the server file holds, and through a shortcut the record names.
TEST_F(GameReadsChoice, TheGameStartsInItsOwnFolderFromWhereverItLies) {
    WinePrefix prefix;
    const std::string exe = "\\Starcraft.exe";
    std::string folder = "C:";
    fs::path hostFolder = prefix.driveC();
    for (char letter = 'a'; folder.size() + exe.size() < 200; ++letter) {
        const std::string name(std::min<std::size_t>(200 - folder.size() - exe.size() - 1, 40), letter);
        folder += "\\" + name;
        hostFolder /= name;
    }
    InstallGameStandInAs(hostFolder / "Starcraft.exe");
    Open(prefix.root());

    QTest::mouseClick(test::Find<THyperLabel>(*form, "BtnLaunchSC"), Qt::LeftButton);
    std::optional<GameRead> read = WaitForGameReadBeside(hostFolder / "Starcraft.exe");
    ASSERT_TRUE(read) << "the game gave no answer";
    EXPECT_EQ(read->module, folder + exe);
    EXPECT_EQ(read->folder, folder);
    EXPECT_EQ(form->Status(), "Starcraft.exe path is too long to remember");
    EXPECT_EQ(ReadFile(prefix.serverFile()).find(std::string(40, 'a')), std::string::npos);

    // A shortcut on the desktop to a copy elsewhere, named in the server file.
    form.reset();
    const fs::path copy = prefix.driveC() / "Games" / "SC" / "Starcraft.exe";
    InstallGameStandInAs(copy);
    fs::create_directories(prefix.driveC() / "users" / "Public" / "Desktop");
    const std::string link = "C:\\users\\Public\\Desktop\\Starcraft.lnk";
    ASSERT_TRUE(MakeShortcut(prefix.root(), link, "C:\\Games\\SC\\Starcraft.exe"));
    {
        ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat");
        store.OpenServerFile();
        store.record().StarcraftExe.assign(link);
        store.SaveServerFile();
    }
    Open(prefix.root());
    QTest::mouseClick(test::Find<THyperLabel>(*form, "BtnLaunchSC"), Qt::LeftButton);
    read = WaitForGameReadBeside(copy);
    ASSERT_TRUE(read) << "the game gave no answer through its shortcut";
    EXPECT_EQ(read->module, "C:\\Games\\SC\\Starcraft.exe");
    EXPECT_EQ(read->folder, "C:\\Games\\SC");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tolvane::ui
