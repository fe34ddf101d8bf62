// Clicks killed at any moment lose nothing: the helper save_loop clicks between two servers
// through the program's own code (the registry value the game reads, then the server file) and
// is killed with SIGKILL at random moments. After each kill both files are whole and hold the
// one choice or the other, and the next start clears every temporary file the kill left.
//
// The short form runs in ctest; TOLVANE_KILLS=<n> asks for n kills instead (the long form).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "SmallDisk.h"
#include "TempPrefix.h"
#include "game/CurrentServer.h"
#include "platform/registry/Registry.h"
#include "store/FactoryDefaults.h"
#include "store/ServerRecord.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace tolvane;
using tolvane::test::ReadFile;

namespace {

constexpr int kShortForm = 300;

int KillsAsked() {
    const char* asked = std::getenv("TOLVANE_KILLS");
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? n : kShortForm;
}

// What a click leaves behind: the server file's bytes and the registry value.
struct Choice {
    std::string image;
    std::string value;
};

fs::path ServerFile(const fs::path& root) { return root / "drive_c" / "windows" / "TL.dat"; }

// What is in the two files' folders.
std::set<fs::path> Entries(const fs::path& root) {
    std::set<fs::path> found;
    for (const fs::path& folder : {root, ServerFile(root).parent_path()})
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path());
    return found;
}

// What is there beyond what a start that ended by itself leaves (the files and the prefix's
// own folders): temporary files, whatever their names.
std::set<fs::path> Strays(const fs::path& root, const std::set<fs::path>& settled) {
    std::set<fs::path> strays;
    for (const fs::path& p : Entries(root))
        if (!settled.contains(p)) strays.insert(p);
    return strays;
}

// Starts the helper on the prefix. Without `once` it returns once the helper is under way
// (past its start and one click on each server); with `once`, once it has ended.
pid_t StartHelper(const fs::path& root, bool once) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string helper = TOLVANE_SAVE_LOOP, prefix = root.string(), onceArg = "once";
    char* argv[] = {helper.data(), prefix.data(), once ? onceArg.data() : nullptr, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char c = 0;
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') said += c;
    ::close(out[0]);
    if (spawned != 0) return -1;
    if (once) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? pid : -1;
    }
    if (said == "ready") return pid;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

struct Tally {
    int kills = 0;
    int firstChoice = 0;      // kills after which the server file held the first choice
    int leftTemporaries = 0;  // kills that left a temporary file (killed in the middle of a save)
};

// Both files whole, each holding one of the two choices.
void ExpectWhole(const fs::path& root, const Choice& a, const Choice& b, Tally& tally) {
    const std::string image = ReadFile(ServerFile(root));
    ASSERT_EQ(image.size(), kRecordSize) << "after kill " << tally.kills;
    ASSERT_TRUE(image == a.image || image == b.image) << "a torn server file after kill " << tally.kills;
    if (image == a.image) ++tally.firstChoice;

    ASSERT_TRUE(ReadFile(root / "system.reg").starts_with("WINE REGISTRY Version 2\n")) << "after kill " << tally.kills;
    platform::Registry registry(root / "system.reg", platform::RegView::Bits32);
    ASSERT_TRUE(registry.OpenKey(kBattleNetKey, false)) << "after kill " << tally.kills;
    const std::string value = registry.ReadString(kServerListValue);
    ASSERT_TRUE(value == a.value || value == b.value) << "'" << value << "' after kill " << tally.kills;
}

// Starts the helper, kills it at a random moment and checks both files, `kills` times.
void KillRepeatedly(const fs::path& root, int kills, const Choice& a, const Choice& b, Tally& tally) {
    const std::set<fs::path> settled = Entries(root);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 8000);  // microseconds, a few clicks' worth
    std::cout << "kill moments from seed " << seed << "\n";
    for (int i = 0; i < kills; ++i) {
        const std::set<fs::path> left = Strays(root, settled);
        const pid_t pid = StartHelper(root, false);
        ASSERT_GT(pid, 0) << "the helper did not get under way after kill " << tally.kills;
        // Whatever the last kill left is gone once the next start is under way.
        for (const fs::path& temp : left) EXPECT_FALSE(fs::exists(temp)) << temp << " outlived the next start";
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ++tally.kills;
        ASSERT_NO_FATAL_FAILURE(ExpectWhole(root, a, b, tally));
        if (!Strays(root, settled).empty()) ++tally.leftTemporaries;
    }
}

// The prefix's first start and a click on the first server; the two choices a click leaves.
void FirstClick(const fs::path& root, Choice& a, Choice& b) {
    ASSERT_GT(StartHelper(root, true), 0);
    a = {ReadFile(ServerFile(root)), defaults::kLeagueServerAddress};
    ASSERT_EQ(a.image.size(), kRecordSize);
    TServerRecord other{};
    std::memcpy(&other, a.image.data(), kRecordSize);
    ASSERT_EQ(other.CurrentServer.str(), defaults::kLeagueServerName);
    other.CurrentServer.assign(defaults::kThirdServerName);
    b = {std::string(reinterpret_cast<const char*>(&other), kRecordSize), defaults::kThirdServerAddress};
}

void Report(const char* what, const Tally& tally) {
    std::cout << what << ": " << tally.kills << " kills, every file whole after each; the server file held the first "
              << "choice after " << tally.firstChoice << " and the second after " << tally.kills - tally.firstChoice
              << "; " << tally.leftTemporaries << " kills left a temporary file, none outlived the next start\n";
}

}  // namespace

TEST(KillDuringSaves, BothFilesStayWholeAndNoTemporaryFileOutlivesTheNextStart) {
    test::TempPrefix prefix;
    Choice a, b;
    ASSERT_NO_FATAL_FAILURE(FirstClick(prefix.root(), a, b));
    Tally tally;
    const std::set<fs::path> settled = Entries(prefix.root());
    KillRepeatedly(prefix.root(), KillsAsked(), a, b, tally);
    Report("on the disk", tally);

    // One more start, left to end by itself, clears the last kill's leftovers.
    ASSERT_GT(StartHelper(prefix.root(), true), 0);
    EXPECT_EQ(Entries(prefix.root()), settled);
    EXPECT_EQ(ReadFile(ServerFile(prefix.root())), a.image);
}

TEST(KillDuringSaves, OnAFullDiskNothingIsLostOrChanged) {
    test::SmallDisk disk(1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const fs::path root = disk.root() / "prefix";
    fs::create_directories(ServerFile(root).parent_path());
    Choice a, b;
    ASSERT_NO_FATAL_FAILURE(FirstClick(root, a, b));

    const std::set<fs::path> settled = Entries(root);
    disk.Fill();
    Tally tally;
    KillRepeatedly(root, std::max(1, KillsAsked() / 5), a, b, tally);
    Report("on a full disk", tally);
    // No save could land: both files still hold the first choice.
    EXPECT_EQ(tally.firstChoice, tally.kills);
    platform::Registry registry(root / "system.reg", platform::RegView::Bits32);
    ASSERT_TRUE(registry.OpenKey(kBattleNetKey, false));
    EXPECT_EQ(registry.ReadString(kServerListValue), a.value);

    disk.Free();
    ASSERT_GT(StartHelper(root, true), 0);
    EXPECT_EQ(Entries(root), settled);
}
