// Times the search for a game file that is nowhere in a large tree (the costly case: every
// folder is listed) and prints its ratio to GNU find doing the same walk:
//   find ROOT -iname NAME -print -quit
// Both run several times, alternating, on the same tree with a warm cache; medians compared.
// Goal: a ratio of at most 1.0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/GameFiles.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

constexpr int kTop = 10, kMiddle = 40, kLeaves = 50, kFilesPerLeaf = 10;
constexpr int kRuns = 7;
const char* const kMissing = "Starcraft.exe";

void Touch(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// kTop x kMiddle x kLeaves leaf folders (20,410 folders in all) holding kFilesPerLeaf files
// each (200,000), some with names as long as the searched one so that names are compared.
void BuildTree(const fs::path& root) {
    char name[64];
    for (int t = 0; t < kTop; ++t)
        for (int m = 0; m < kMiddle; ++m)
            for (int l = 0; l < kLeaves; ++l) {
                std::snprintf(name, sizeof name, "Top%02d/Middle%02d/Leaf%02d", t, m, l);
                const fs::path leaf = root / name;
                fs::create_directories(leaf);
                for (int f = 0; f < kFilesPerLeaf; ++f) {
                    if (f % 3 == 0) std::snprintf(name, sizeof name, "Starcraft.%03d", f);
                    else std::snprintf(name, sizeof name, "file%05d.dat", f + l * kFilesPerLeaf);
                    Touch(leaf / name);
                }
            }
}

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void RunFind(const fs::path& root) {
    std::string rootText = root.string(), name = kMissing;
    std::vector<std::string> args{"find", rootText, "-iname", name, "-print", "-quit"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::string pattern = (base / "tolvane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    std::printf("building %d folders with %d files in %s\n", kTop * kMiddle * kLeaves + kTop * kMiddle + kTop,
                kTop * kMiddle * kLeaves * kFilesPerLeaf, root.c_str());
    BuildTree(root);

    std::string found;
    const auto ours = [&] { found = tolvane::FindFileInTree(kMissing, "C:\\", root); };
    const auto theirs = [&] { RunFind(root); };
    ours();  // warm the cache
    theirs();
    std::vector<double> oursTimes, findTimes;
    for (int i = 0; i < kRuns; ++i) {
        oursTimes.push_back(Seconds(ours));
        findTimes.push_back(Seconds(theirs));
    }
    fs::remove_all(root);
    if (!found.empty()) {
        std::printf("error: found %s in a tree without it\n", found.c_str());
        return 1;
    }

    const double mine = Median(oursTimes), reference = Median(findTimes);
    std::printf("FindFileInTree: %.1f ms   find -iname -print -quit: %.1f ms   (medians of %d)\n", mine * 1e3,
                reference * 1e3, kRuns);
    std::printf("ratio %.2f (goal: at most 1.0)\n", mine / reference);
    return 0;
}
