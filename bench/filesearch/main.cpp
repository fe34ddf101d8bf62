// Times the search for a game file that is nowhere (the costly case: every folder is listed)
// against the two fastest ways to walk a tree from the shell:
//   fd:   fdfind -I -i -g --one-file-system -1 NAME ROOT   (Debian's fd-find; parallel)
//   find: find ROOT -xdev -iname NAME -print -quit          (GNU find; one folder at a time)
// on two trees: a synthetic one (20,410 folders, 200,000 files) and this machine's own root
// file system. Each is timed warm (everything in the page cache) and cold (the page cache
// dropped before every run, as a player meets it after a reboot; needs root).
// Runs alternate between the walkers; medians are compared.
// Goals: cold, at most 0.8 of fd's time; warm, no slower than the reference.
//
//   bench_filesearch [--runs N] [--warm-only] [--no-root] [--no-synthetic] [FOLDER-FOR-THE-TREE]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/GameFiles.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

constexpr int kTop = 10, kMiddle = 40, kLeaves = 50, kFilesPerLeaf = 10;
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

// Runs a program with its output thrown away; false when it could not be started.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

bool DropPageCache() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Walker {
    const char* label;
    std::function<void()> run;
    std::vector<double> times;
};

// Times each walker runs times, alternating; cold drops the page cache before every run.
void Measure(std::vector<Walker>& walkers, int runs, bool cold) {
    for (Walker& w : walkers) w.times.clear();
    if (!cold)
        for (Walker& w : walkers) w.run();  // warm the cache
    for (int i = 0; i < runs; ++i)
        for (Walker& w : walkers) {
            if (cold) DropPageCache();
            w.times.push_back(Seconds(w.run));
        }
}

void Report(const char* tree, const char* mode, const std::vector<Walker>& walkers, double goal) {
    std::printf("%s, %s:", tree, mode);
    for (const Walker& w : walkers) std::printf("   %s %.1f ms", w.label, Median(w.times) * 1e3);
    std::printf("   (medians of %zu)\n", walkers.front().times.size());
    const double ours = Median(walkers[0].times);
    for (std::size_t i = 1; i < walkers.size(); ++i)
        std::printf("  ratio to %s %.2f", walkers[i].label, ours / Median(walkers[i].times));
    std::printf("   (goal against fd: at most %.2f)\n", goal);
}

bool Bench(const char* tree, const fs::path& root, const char* name, int runs, bool cold, bool haveFd) {
    std::string found;
    const std::string rootText = root.string();
    std::vector<Walker> walkers;
    walkers.push_back({"Tolvane", [&] { found = tolvane::FindFileInTree(name, "Z:\\", root); }, {}});
    if (haveFd)
        walkers.push_back({"fd",
                           [&] {
                               Run({"fdfind", "-I", "-i", "-g", "--one-file-system", "-1", name, rootText});
                           },
                           {}});
    walkers.push_back({"find", [&] { Run({"find", rootText, "-xdev", "-iname", name, "-print", "-quit"}); }, {}});

    Measure(walkers, runs, false);
    Report(tree, "warm", walkers, 1.0);
    if (cold) {
        Measure(walkers, runs, true);
        Report(tree, "cold", walkers, 0.8);
    }
    if (!found.empty()) {
        std::printf("error: found %s where there is no such file\n", found.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    bool root = true, synthetic = true, warmOnly = false;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-root")) root = false;
        else if (!std::strcmp(argv[i], "--warm-only")) warmOnly = true;
        else if (!std::strcmp(argv[i], "--no-synthetic")) synthetic = false;
        else base = argv[i];
    }
    const bool cold = !warmOnly && DropPageCache();
    if (!cold && !warmOnly) std::printf("note: the page cache can be dropped only as root; warm figures only\n");
    const bool haveFd = Run({"fdfind", "--version"});
    if (!haveFd) std::printf("note: fdfind (Debian's fd-find) is not installed; no fd figures\n");

    bool ok = true;
    if (synthetic) {
        std::string pattern = (base / "tolvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        const fs::path tree = pattern;
        std::printf("building %d folders with %d files in %s\n", kTop * kMiddle * kLeaves + kTop * kMiddle + kTop,
                    kTop * kMiddle * kLeaves * kFilesPerLeaf, tree.c_str());
        BuildTree(tree);
        ok = Bench("synthetic tree", tree, kMissing, runs, cold, haveFd) && ok;
        fs::remove_all(tree);
    }
    // A name that is nowhere on this machine, not even in the tests' own trees.
    if (root) ok = Bench("root file system", "/", "Nowhere-4f1c9e.exe", runs, cold, haveFd) && ok;
    return ok ? 0 : 1;
}
