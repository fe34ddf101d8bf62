// "Play Starcraft" starting a real stand-in for the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FakeView.h"
#include "ScopedVariable.h"
#include "StoreInPrefix.h"
#include "game/GameFiles.h"

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;

namespace {

// A stand-in for Wine: answers --version as Wine does; otherwise reports how it was started to
// the pipe named by $REPORT.
const std::string kAnswersAndReports =
    "if [ \"$1\" = --version ]; then echo wine-8.0; exit 0; fi\n"
    "exec >\"$REPORT\"\n"
    "printf 'name:%s\\n' \"$0\"\n"
    "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
    "printf 'cwd:%s\\n' \"$(pwd)\"\n"
    "printf 'prefix:%s\\n' \"$WINEPREFIX\"\n";
const std::string kStandIn = "#!/bin/sh\n" + kAnswersAndReports;

// The head of a Windows program built for that machine (0x14c: 32-bit x86, 0x8664: x86-64).
std::string WindowsProgram(std::uint16_t machine) {
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes += std::string("PE\0\0", 4);
    bytes += static_cast<char>(machine & 0xFF);
    bytes += static_cast<char>(machine >> 8);
    return bytes + std::string(16, '\0');
}

// Debian's wine with only its 64-bit loader: it says so on standard error, whatever it runs,
// and can then run only a 64-bit program.
const std::string kWineWithout32BitLoader =
    "#!/bin/sh\n"
    "echo 'it looks like wine32 is missing, you should install it.' >&2\n"
    "echo 'as root, please execute \"apt-get install wine32:i386\"' >&2\n" +
    kAnswersAndReports;

void WriteProgram(const fs::path& file, const std::string& text) {
    WriteFile(file, text);
    fs::permissions(file, fs::perms::owner_all);
}

// Everything written to the pipe until its writer closes it; bounded so that a program
// that never starts fails the test instead of hanging it.
std::string ReadFifo(const fs::path& fifo) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string out;
    char buffer[4096];
    while (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) return out + "<no writer>";
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 && (p.revents & POLLHUP)) break;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    if (fd >= 0) close(fd);
    return out;
}

// Starts through the real system, counting what it was asked to start.
class CountingStarter : public platform::ProgramStarter {
public:
    bool Start(const platform::StartCommand& command) override {
        ++calls;
        return real_.Start(command);
    }
    int calls = 0;

private:
    platform::ProcessStarter real_;
};

class StartingTheGame : public ::testing::Test, protected StoreInPrefix {
protected:
    CountingStarter starter;
    Commands play{store, prefix, view, nullptr, starter};
    fs::path scratch = MakeTempDir("game start");
    fs::path report = scratch / "report";
    fs::path cwd = scratch / "current folder";
    fs::path bin = scratch / "bin";
    fs::path oldCwd = fs::current_path();
    // Each put back as it was once the test ends, whatever the test set it to.
    ScopedVariable path{"PATH", bin.string() + ":/usr/bin:/bin"};
    ScopedVariable reportTo{"REPORT", report.string()};
    ScopedVariable wine{"WINE", std::nullopt}, wineServer{"WINESERVER", std::nullopt};

    void SetUp() override {
        view.status = "before";
        mkfifo(report.c_str(), 0600);
        fs::create_directories(cwd);
        fs::create_directories(bin);
        fs::current_path(cwd);
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        fs::remove_all(scratch);
    }

    // What the stand-in Wine reports when it starts the game at that Windows path, which
    // lies in that folder.
    std::string startedBy(const fs::path& wine, const std::string& argument) const {
        return "name:" + wine.string() + "\narg:" + argument + "\n";
    }
    // The stand-in's report, with the folder it ran in checked against the game's own.
    std::string reportRanIn(const fs::path& folder) {
        const std::string got = ReadFifo(report);
        const std::size_t at = got.find("cwd:");
        if (at == std::string::npos) return got;
        const std::size_t end = got.find('\n', at);
        const fs::path ran = got.substr(at + 4, end - at - 4);
        EXPECT_TRUE(fs::equivalent(ran, folder)) << ran << " is not " << folder;
        EXPECT_EQ(got.substr(end + 1), "prefix:" + fs::absolute(dir.root()).string() + "\n");
        return got.substr(0, at);
    }
};

}  // namespace

TEST_F(StartingTheGame, AWindowsProgramStartsThroughWineInItsOwnFolder) {
    struct Case {
        const char* what;
        const char* stored;  // Windows-1252
        const char* onDisk;  // UTF-8, below drive_c
        std::string content;
        const char* argument;  // UTF-8
    } cases[] = {
        {"a program, its path with blanks and in other letter case", "C:\\Program Files\\Starcraft\\starcraft.exe",
         "Program Files/StarCraft/StarCraft.exe", WindowsProgram(0x14c), "C:\\Program Files\\Starcraft\\starcraft.exe"},
        {"a program in a folder with an accent", "C:\\Jeux\\Caf\xE9 Noir\\Starcraft.exe",
         "Jeux/Caf\xC3\xA9 Noir/STARCRAFT.EXE", "MZ\x90", "C:\\Jeux\\Caf\xC3\xA9 Noir\\Starcraft.exe"},
        {"a batch file", "C:\\Games\\SC\\play.BAT", "Games/SC/play.BAT", "starcraft.exe\r\n",
         "C:\\Games\\SC\\play.BAT"},
        {"a shortcut", "C:\\Users\\Public\\Desktop\\Starcraft.lnk", "Users/Public/Desktop/Starcraft.lnk",
         std::string("L\0\0\0\x01\x14\x02\0", 8), "C:\\Users\\Public\\Desktop\\Starcraft.lnk"},
    };
    WriteProgram(bin / "wine", kStandIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path game = dir.driveC() / c.onDisk;
        WriteFile(game, c.content);
        store.record().StarcraftExe.assign(c.stored);

        play.PlayStarcraft();

        EXPECT_EQ(reportRanIn(game.parent_path()), startedBy(bin / "wine", c.argument));
        EXPECT_EQ(store.record().StarcraftExe.str(), c.stored);
        EXPECT_EQ(view.status, "before");
    }
    EXPECT_EQ(view.cues, std::vector<Cue>(std::size(cases), Cue::ButtonClick));
}

// A record's path may come from a server file someone shared: whatever it names, only a
// Windows program is started, and only through Wine.
TEST_F(StartingTheGame, NothingButAWindowsProgramIsStarted) {
    const fs::path marker = scratch / "ran";
    const std::string script = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
    struct Case {
        const char* what;
        const char* stored;
        const char* onDisk;
        std::string content;
    } cases[] = {
        {"a host script named as the game", "C:\\SC\\Starcraft.exe", "SC/Starcraft.exe", script},
        {"a host script by its own name", "C:\\SC\\play.sh", "SC/play.sh", script},
        {"a host program named as the game", "C:\\SC\\starcraft.exe", "SC/starcraft.exe", ReadFile("/bin/true")},
        {"a shortcut that is no shortcut", "C:\\SC\\Starcraft.lnk", "SC/Starcraft.lnk", script},
    };
    WriteProgram(bin / "wine", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteProgram(dir.driveC() / c.onDisk, c.content);
        store.record().StarcraftExe.assign(c.stored);
        view.cues.clear();

        play.PlayStarcraft();

        EXPECT_EQ(starter.calls, 0);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::Error}));
        EXPECT_EQ(view.status, "Starcraft.exe was not found");
        EXPECT_EQ(store.record().StarcraftExe.str(), c.stored);
    }
}

// The record holds 80 bytes: a game found under a longer path is started from where it was
// found, and the record keeps the path it had rather than a cut one that names nothing.
TEST_F(StartingTheGame, AGameFoundUnderAPathTooLongToRememberStarts) {
    WriteProgram(bin / "wine", kStandIn);
    for (const std::size_t length : {81u, 200u}) {
        SCOPED_TRACE(length);
        const std::string tail = "\\Starcraft.exe";
        std::string windows = "C:";
        fs::path folder = dir.driveC();
        for (int n = 0; windows.size() + tail.size() < length; ++n) {
            const std::string name = std::string(std::min<std::size_t>(length - windows.size() - tail.size() - 1, 30),
                                                 static_cast<char>('a' + n));
            windows += "\\" + name;
            folder /= name;
        }
        windows += tail;
        ASSERT_EQ(windows.size(), length);
        WriteFile(folder / "Starcraft.exe", WindowsProgram(0x14c));
        const std::string stale = "C:\\Old\\Starcraft.exe";
        store.record().StarcraftExe.assign(stale);
        store.SaveServerFile();
        const std::string savedBefore = ReadFile(dir.serverFile());
        view.status = "before";

        play.PlayStarcraft();

        EXPECT_EQ(reportRanIn(folder), startedBy(bin / "wine", windows));
        EXPECT_EQ(store.record().StarcraftExe.str(), stale);
        EXPECT_EQ(ReadFile(dir.serverFile()), savedBefore);
        EXPECT_EQ(view.status, "Starcraft.exe path is too long to remember");
        fs::remove_all(dir.driveC() / std::string(30, 'a'));
    }
}

TEST_F(StartingTheGame, WhyWineCannotStartTheGameIsSaid) {
    const fs::path game = dir.driveC() / "Program Files" / "Starcraft" / "starcraft.exe";
    const std::string notInstalled =
        "Starcraft can not start: Wine is not installed. As root, please execute \"apt-get install wine\".";
    const std::string no32BitLoader =
        "Starcraft can not start: Wine's 32-bit loader is missing. As root, please execute \"dpkg "
        "--add-architecture i386 && apt-get update && apt-get install wine32:i386\".";
    struct Case {
        const char* what;
        std::string wineOnPath;  // the stand-in in PATH's folder, or none
        const char* wineVariable;
        std::string game;
        std::string said;  // the box's text; empty: the game started
    } cases[] = {
        {"no wine on PATH", "", nullptr, WindowsProgram(0x14c), notInstalled},
        {"WINE names nothing", kStandIn, "/nowhere/wine", WindowsProgram(0x14c),
         "Starcraft can not start: Wine was not found at /nowhere/wine."},
        {"a 32-bit game and no 32-bit loader", kWineWithout32BitLoader, nullptr, WindowsProgram(0x14c), no32BitLoader},
        {"a program of unknown make and no 32-bit loader", kWineWithout32BitLoader, nullptr, "MZ", no32BitLoader},
        {"a 64-bit game needs no 32-bit loader", kWineWithout32BitLoader, nullptr, WindowsProgram(0x8664), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(bin / "wine");
        if (!c.wineOnPath.empty()) WriteProgram(bin / "wine", c.wineOnPath);
        if (c.wineVariable) setenv("WINE", c.wineVariable, 1);
        else unsetenv("WINE");
        // Only the stand-in's folder: no Wine of the system's is found.
        setenv("PATH", (bin.string() + ":" + (scratch / "tools").string()).c_str(), 1);
        fs::create_directories(scratch / "tools");
        for (const char* tool : {"sh", "printf", "pwd", "touch"})
            if (!fs::exists(scratch / "tools" / tool))
                fs::create_symlink(fs::path("/bin") / tool, scratch / "tools" / tool);
        WriteFile(game, c.game);
        view.cues.clear();
        view.asked.clear();
        starter.calls = 0;

        play.PlayStarcraft();

        if (c.said.empty()) {
            EXPECT_EQ(reportRanIn(game.parent_path()),
                      startedBy(bin / "wine", "C:\\Program Files\\Starcraft\\starcraft.exe"));
            EXPECT_TRUE(view.asked.empty());
            continue;
        }
        EXPECT_EQ(starter.calls, 0);
        ASSERT_EQ(view.asked.size(), 1u);
        EXPECT_EQ(view.asked[0].text, c.said);
        EXPECT_EQ(view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::Error}));
        EXPECT_EQ(view.status, "before");
    }
}
