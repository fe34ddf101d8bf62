// A game manager's own Wine, named by WINE: every run of Wine the window makes goes through
// it, and each is told the wineserver beside it. The Wine named here is a script that notes
// how it was run and hands over to the real Wine, so the game's stand-in still reads the
// choice through the Windows API; a "wine" early in PATH notes any run that went past it.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TempPrefix.h"
#include "WindowControls.h"
#include "Wine.h"
#include "platform/ProgramStarter.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"

namespace fs = std::filesystem;
using namespace tolvane::test;

namespace tolvane::ui {
namespace {

// A script that appends its WINESERVER, its WINEPREFIX and its arguments to the log, one run
// a line, then runs the real program with the same arguments.
void WriteNotingScript(const fs::path& script, const fs::path& log, const std::string& real) {
    WriteFile(script,
              "#!/bin/sh\n"
              "printf '%s|%s|%s\\n' \"$WINESERVER\" \"$WINEPREFIX\" \"$*\" >>'" +
                  log.string() + "'\nexec '" + real + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    if (!fs::exists(file)) return lines;
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

class OwnWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
        const std::optional<std::string> wine = platform::LocateProgram("wine");
        const std::optional<std::string> wineserver = platform::LocateProgram("wineserver");
        ASSERT_TRUE(wine && wineserver);
        fs::create_directories(runner);
        fs::create_directories(trap);
        WriteNotingScript(runner / "wine", runs, *wine);
        WriteNotingScript(runner / "wineserver", serverRuns, *wineserver);
        WriteNotingScript(trap / "wine", bypasses, *wine);
        for (const char* name : {"WINE", "PATH", "WINEDEBUG", "WINEDLLOVERRIDES"})
            if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    }
    void TearDown() override {
        form.reset();
        unsetenv("WINE");
        for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // From here on the program's Wine is the script; "wine" from PATH is the trap.
    void UseOwnWine() {
        setenv("WINE", (runner / "wine").c_str(), 1);
        setenv("PATH", (trap.string() + ":" + std::getenv("PATH")).c_str(), 1);
    }

    const fs::path scratch = MakeTempDir("own wine");
    const fs::path runner = scratch / "runners" / "wine build" / "bin";
    const fs::path trap = scratch / "trap";
    const fs::path runs = scratch / "wine.log", serverRuns = scratch / "wineserver.log",
                   bypasses = scratch / "bypass.log";
    std::vector<std::pair<std::string, std::string>> saved;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> errors;
};

TEST_F(OwnWine, EveryRunOfWineGoesThroughTheWineNamedByWine) {
    WinePrefix prefix;
    InstallGameStandIn(prefix.root());
    RunningWindowsProgram game(prefix.root());  // the wineserver runs: the registry goes through Wine
    ASSERT_TRUE(game.running());
    UseOwnWine();

    TMainFormServices services;
    services.reportError = [this](const std::string& text) { errors.push_back(text); };
    form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), std::move(services));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A server chosen while Wine runs: written by Wine's reg tool.
    QTest::mouseClick(test::Find<TCheckListBox>(*form, "ServerList")->viewport(), Qt::LeftButton, Qt::NoModifier,
                      test::Find<TCheckListBox>(*form, "ServerList")->CheckBoxRect(1).center());
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Kelmfest -GX-");
    // Play Starcraft: the game through the same Wine; it reads the choice.
    QTest::mouseClick(test::Find<THyperLabel>(*form, "BtnLaunchSC"), Qt::LeftButton);
    const std::optional<GameRead> read = WaitForGameRead(prefix.root());
    ASSERT_TRUE(read) << "the game's stand-in gave no answer";
    EXPECT_EQ(read->Text(), "192.0.2.45");
    EXPECT_TRUE(errors.empty());

    // Each run was told the wineserver beside the script, and the prefix.
    const std::string told = (runner / "wineserver").string() + "|" + prefix.root().string();
    const std::vector<std::string> lines = Lines(runs);
    int registryReads = 0, registryWrites = 0, games = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind(told, 0), 0u) << line;
        if (line.find("|reg export") != std::string::npos) ++registryReads;
        if (line.find("|reg add") != std::string::npos) ++registryWrites;
        if (QString::fromStdString(line).endsWith(QStringLiteral("\\starcraft.exe"), Qt::CaseInsensitive)) ++games;
    }
    EXPECT_GE(registryReads, 1) << "start-up reads the choice through Wine while it runs";
    EXPECT_GE(registryWrites, 1);
    EXPECT_EQ(games, 1);
    EXPECT_TRUE(Lines(bypasses).empty()) << Lines(bypasses).front();
}

}  // namespace
}  // namespace tolvane::ui
