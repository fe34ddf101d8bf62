#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeView.h"
#include "StoreInPrefix.h"
#include "commands/ServerList.h"
#include "game/CurrentServer.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;

namespace {

// A system.reg as Wine writes it, holding one value line in a section. In a 64-bit prefix the
// game (a 32-bit program) finds its key under Wow6432Node.
std::string SystemReg(const std::string& valueLine, const std::string& arch = "win64",
                      const std::string& section = "Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration") {
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\Machine\n"
           "\n"
           "#arch=" +
           arch +
           "\n"
           "\n"
           "[" +
           section +
           "] 1765584000\n"
           "#time=1dc6bd2a6f3e8b0\n" +
           valueLine + "\n";
}

struct Fixture : StoreInPrefix {
    std::string registryValue() {
        platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
        if (!registry.OpenKey(kBattleNetKey, false) || !registry.ValueExists(kServerListValue)) return "<none>";
        return registry.ReadString(kServerListValue);
    }
};

}  // namespace

TEST(MatchRegistryServer, MakesTheMatchingSlotCurrent) {
    struct Case {
        const char* what;
        std::string valueLine;
        std::string current;
    } cases[] = {
        {"slot 3's address", "\"Server List\"=\"vexmoor.kelm.example\"", "Vexmoor"},
        {"value name in other letter case", "\"server list\"=\"192.0.2.45\"", "Kelmfest -GX-"},
        {"same address in slots 4 and 7: the last wins", "\"Server List\"=\"192.0.2.200\"", "Seventh"},
        {"letter case differs", "\"Server List\"=\"VEXMOOR.kelm.example\"", "Battle.net"},
        {"trailing blank", "\"Server List\"=\"192.0.2.45 \"", "Battle.net"},
        {"parts reordered",
         "\"Server List\"=\"gateway.battle.example;198.51.100.21;198.51.100.22;198.51.100.23;198.51.100.24;"
         "203.0.113.131;203.0.113.132;203.0.113.133;203.0.113.134\"",
         "Battle.net"},
        {"longer than a slot", "\"Server List\"=\"" + std::string(201, '1') + "\"", "Battle.net"},
        {"expandable string taken literally", "\"Server List\"=str(2):\"%HOST%.example\"", "Literal"},
        {"no value", "", "Battle.net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        auto& r = f.store.record();
        r.ServerName[3].assign("Fourth");
        r.ServerIP[3].assign("192.0.2.200");
        r.ServerName[4].assign("Literal");
        r.ServerIP[4].assign("%HOST%.example");
        r.ServerName[5].assign("Sixth");
        r.ServerIP[5].assign("192.0.2.6");
        r.ServerName[6].assign("Seventh");
        r.ServerIP[6].assign("192.0.2.200");
        r.ServerName[7].assign("Long");
        r.ServerIP[7].assign(std::string(200, '1'));
        WriteFile(f.prefix.systemReg(), SystemReg(c.valueLine));
        const std::string before = ReadFile(f.dir.serverFile());

        f.commands.MatchRegistryServer();
        EXPECT_EQ(r.CurrentServer.str(), c.current);
        // The choice made at start-up reaches the file only with the next save.
        EXPECT_EQ(ReadFile(f.dir.serverFile()), before);
    }
}

TEST(MatchRegistryServer, CreatesAMissingKeyWithoutAValue) {
    Fixture f;
    f.store.record().CurrentServer.assign("Vexmoor");
    f.commands.MatchRegistryServer();
    EXPECT_EQ(f.store.record().CurrentServer.str(), "Vexmoor");
    platform::Registry registry(f.prefix.systemReg(), platform::RegView::Bits32);
    EXPECT_TRUE(registry.OpenKey(kBattleNetKey, false));
    EXPECT_FALSE(registry.ValueExists(kServerListValue));
    // Where a 32-bit program finds it in the 64-bit prefix the program makes.
    EXPECT_NE(ReadFile(f.prefix.systemReg()).find("\n[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration] "),
              std::string::npos);
}

// The game reads the 32-bit view: in a 64-bit prefix the key under Wow6432Node, in a 32-bit
// prefix the key itself. A value in the other view is not the game's.
TEST(MatchRegistryServer, ReadsTheViewOfA32BitProgram) {
    const std::string plain = "Software\\\\Battle.net\\\\Configuration";
    const std::string wow = "Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration";
    struct Case {
        const char* what;
        std::string arch;
        std::string section;
        const char* current;
    } cases[] = {
        {"64-bit prefix, Wow6432Node", "win64", wow, "Vexmoor"},
        {"64-bit prefix, 64-bit view only", "win64", plain, "Battle.net"},
        {"32-bit prefix, the key itself", "win32", plain, "Vexmoor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        WriteFile(f.prefix.systemReg(), SystemReg("\"Server List\"=\"vexmoor.kelm.example\"", c.arch, c.section));
        f.commands.MatchRegistryServer();
        EXPECT_EQ(f.store.record().CurrentServer.str(), c.current);
    }
}

TEST(MatchRegistryServer, ValueOfAnotherTypeIsAnError) {
    for (const char* line : {"\"Server List\"=dword:00000001", "\"Server List\"=hex:41,42,00"}) {
        SCOPED_TRACE(line);
        Fixture f;
        WriteFile(f.prefix.systemReg(), SystemReg(line));
        f.store.record().CurrentServer.assign("Vexmoor");
        try {
            f.commands.MatchRegistryServer();
            FAIL() << "expected an error";
        } catch (const platform::RegistryError& e) {
            EXPECT_STREQ(e.what(), "Invalid data type for 'Server List'");
        }
        EXPECT_EQ(f.store.record().CurrentServer.str(), "Vexmoor");
    }
}

TEST(ChooseServer, WritesTheHighlightedServerAndMarksItAlone) {
    Fixture f;
    FakeView& view = f.view;
    RefreshServerList(f.store, view);
    view.rows[2].checked = true;  // whatever the list did to the marks is overwritten
    view.highlighted = 1;
    f.commands.ChooseServer();

    EXPECT_EQ(f.registryValue(), "192.0.2.45");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{1});
    EXPECT_EQ(view.status, "Current Server  \xB7  Kelmfest -GX-");
    ServerStore saved(f.dir.serverFile(), "C:\\WINDOWS\\TL.dat");
    saved.OpenServerFile();
    EXPECT_EQ(saved.record().CurrentServer.str(), "Kelmfest -GX-");

    // Choosing the current row again writes the same value again and keeps the mark.
    view.rows[1].checked = false;
    f.commands.ChooseServer();
    EXPECT_EQ(f.registryValue(), "192.0.2.45");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{1});
}

TEST(ChooseServer, NothingHighlightedRemovesEveryMarkAndWritesNothing) {
    Fixture f;
    FakeView& view = f.view;
    RefreshServerList(f.store, view);
    const std::string before = ReadFile(f.dir.serverFile());
    f.commands.ChooseServer();
    EXPECT_TRUE(view.checkedRows().empty());
    EXPECT_EQ(f.registryValue(), "<none>");
    EXPECT_EQ(ReadFile(f.dir.serverFile()), before);
    EXPECT_EQ(view.status, "Current Server  \xB7  Battle.net");
}

TEST(ChooseServer, FailedWriteStopsAtTheHighlightedRow) {
    Fixture f;
    FakeView& view = f.view;
    RefreshServerList(f.store, view);
    for (auto& row : view.rows) row.checked = true;
    view.highlighted = 1;
    view.status = "unchanged";
    // A registry that cannot be written: a folder where the file should be.
    fs::create_directories(f.prefix.systemReg());
    const std::string before = ReadFile(f.dir.serverFile());
    try {
        f.commands.ChooseServer();
        FAIL() << "expected an error";
    } catch (const platform::RegistryError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Server List'");
    }
    EXPECT_FALSE(view.rows[0].checked);  // rows before the highlighted one lost their marks
    EXPECT_TRUE(view.rows[1].checked);   // the highlighted row stays as the list left it
    EXPECT_TRUE(view.rows[2].checked);   // rows after it are untouched
    EXPECT_EQ(f.store.record().CurrentServer.str(), "Battle.net");
    EXPECT_EQ(ReadFile(f.dir.serverFile()), before);
    EXPECT_EQ(view.status, "unchanged");
}

// A registry file that is no registry file: a pipe, a device, a folder, a file far larger
// than any registry. Start-up neither waits nor runs out of memory and still shows the
// table from the server file; a choice reports that it could not be written and leaves the
// thing as it was.
TEST(CurrentServerHostileRegistry, StartUpShowsTheTableAndAChoiceFailsCleanly) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"named pipe", [](const fs::path& reg) { ASSERT_EQ(::mkfifo(reg.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& reg) { fs::create_symlink("/dev/zero", reg); }},
        {"link to /dev/null", [](const fs::path& reg) { fs::create_symlink("/dev/null", reg); }},
        {"folder", [](const fs::path& reg) { fs::create_directory(reg); }},
        {"larger than any registry",
         [](const fs::path& reg) {
             WriteFile(reg, SystemReg("\"Server List\"=\"192.0.2.45\""));  // read, it would choose row 1
             fs::resize_file(reg, 300ULL << 20);                           // sparse: no disk is used
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.store.record().CurrentServer.assign("Vexmoor");
        c.make(f.prefix.systemReg());
        const auto kind = fs::symlink_status(f.prefix.systemReg()).type();
        // A read that blocks or runs away ends the test here instead of hanging it.
        alarm(20);
        f.commands.MatchRegistryServer();
        FakeView& view = f.view;
        RefreshServerList(f.store, view);
        EXPECT_EQ(view.rows.size(), 3u);
        EXPECT_EQ(view.checkedRows(), std::vector<int>{2});

        view.highlighted = 1;
        try {
            f.commands.ChooseServer();
            ADD_FAILURE() << "the choice reported success";
        } catch (const platform::RegistryError& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'Server List'");
        }
        alarm(0);
        EXPECT_EQ(fs::symlink_status(f.prefix.systemReg()).type(), kind);
        EXPECT_EQ(f.store.record().CurrentServer.str(), "Vexmoor");
    }
}
