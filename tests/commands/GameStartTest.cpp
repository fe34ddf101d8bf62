// "Play Starcraft" starting a real stand-in for the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "FakeView.h"
#include "StoreInPrefix.h"
#include "game/GameFiles.h"

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;

namespace {

// Reports how it was started to the pipe named by $REPORT.
const std::string kStandIn =
    "#!/bin/sh\n"
    "exec >\"$REPORT\"\n"
    "printf 'name:%s\\n' \"$0\"\n"
    "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
    "printf 'cwd:%s\\n' \"$(pwd)\"\n"
    "printf 'prefix:%s\\n' \"$WINEPREFIX\"\n";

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

class GameStart : public ::testing::Test, protected StoreInPrefix {
protected:
    platform::ProcessStarter starter;
    Commands play{store, prefix, view, nullptr, starter};
    fs::path scratch = MakeTempDir("game start");
    fs::path report = scratch / "report";
    fs::path cwd = scratch / "current folder";
    fs::path bin = scratch / "bin";
    fs::path oldCwd = fs::current_path();
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        view.status = "before";
        mkfifo(report.c_str(), 0600);
        fs::create_directories(cwd);
        fs::create_directories(bin);
        fs::current_path(cwd);
        setenv("REPORT", report.c_str(), 1);
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("REPORT");
        fs::remove_all(scratch);
    }

    std::string expectedTail() const {
        return "cwd:" + cwd.string() + "\nprefix:" + fs::absolute(dir.root()).string() + "\n";
    }
};

}  // namespace

TEST_F(GameStart, AHostProgramStartsDirectlyFromItsPathWithBlanks) {
    const fs::path game = dir.driveC() / "Program Files" / "Starcraft" / "starcraft.exe";
    WriteProgram(game, kStandIn);
    // What an unquoted command line would run instead.
    WriteProgram(dir.driveC() / "Program", "#!/bin/sh\necho decoy >\"$REPORT\"\n");
    WriteProgram(dir.driveC() / "Program.exe", "#!/bin/sh\necho decoy >\"$REPORT\"\n");

    play.PlayStarcraft();
    const std::string got = ReadFifo(report);

    EXPECT_EQ(got,
              "name:" + (dir.root() / "dosdevices" / "c:" / "Program Files" / "Starcraft" / "starcraft.exe").string() +
                  "\n" + expectedTail());
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    EXPECT_EQ(view.status, "before");
}

TEST_F(GameStart, AWindowsProgramStartsThroughWineWithItsStoredPath) {
    struct Case {
        const char* stored;  // Windows-1252
        const char* onDisk;  // UTF-8, below drive_c
        const char* argument;
    } cases[] = {
        {"C:\\Program Files\\Starcraft\\starcraft.exe", "Program Files/StarCraft/StarCraft.exe",
         "C:\\Program Files\\Starcraft\\starcraft.exe"},
        {"C:\\Jeux\\Caf\xE9 Noir\\Starcraft.exe", "Jeux/Caf\xC3\xA9 Noir/STARCRAFT.EXE",
         "C:\\Jeux\\Caf\xC3\xA9 Noir\\Starcraft.exe"},
    };
    WriteProgram(bin / "wine", kStandIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(dir.driveC() / c.onDisk, "MZ\x90");
        store.record().StarcraftExe.assign(c.stored);

        play.PlayStarcraft();

        EXPECT_EQ(ReadFifo(report), "name:" + (bin / "wine").string() + "\narg:" + c.argument + "\n" + expectedTail());
        EXPECT_EQ(store.record().StarcraftExe.str(), c.stored);
    }
}

TEST_F(GameStart, FailedStartsShowNothing) {
    struct Case {
        const char* what;
        std::string content;
        fs::perms perms;
    } cases[] = {
        {"a Windows program with no Wine installed", "MZ\x90", fs::perms::owner_read},
        {"neither a Windows program nor executable here", "#!/bin/sh\n", fs::perms::owner_read},
    };
    const fs::path game = dir.driveC() / "Program Files" / "Starcraft" / "starcraft.exe";
    setenv("PATH", bin.c_str(), 1);  // an empty folder: no wine
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(game, c.content);
        fs::permissions(game, c.perms);
        view.cues.clear();

        EXPECT_FALSE(StartGame(prefix, store.record().StarcraftExe.str(), starter));
        play.PlayStarcraft();

        EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
        EXPECT_EQ(view.status, "before");
    }
}
