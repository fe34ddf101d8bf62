// Measures, on a 64-bit prefix made by Wine's wineboot:
//
//  - a choice: the time from the click's handler starting (the row already highlighted) to
//    the value being readable by the game, once with the prefix's Wine idle (the value is in
//    system.reg when the handler returns) and once while a Windows program keeps Wine running
//    (the value is in Wine's memory when the handler returns). The reference is Wine's own
//    `wine reg add ... /reg:32` setting the same value in the same state, the quickest way
//    a player has of doing it by hand.
//  - start-up: opening the server file and matching the game's value, with Wine idle and
//    with Wine running.
//
// After each timed choice the game's stand-in (a 32-bit Windows program) checks that it reads
// the value chosen. Prints the medians and the ratios.
//
//   bench_wine [rounds]    the measurement (default 7 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "Wine.h"
#include "commands/Commands.h"
#include "commands/ServerList.h"
#include "game/CurrentServer.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work>
double Milliseconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void CheckGameReads(const fs::path& prefix, const std::string& address) {
    const std::optional<GameRead> read = ReadAsTheGame(prefix);
    if (!read || read->Text() != address) {
        std::fprintf(stderr, "the game reads \"%s\", not \"%s\"\n", read ? read->Text().c_str() : "(nothing)",
                     address.c_str());
        std::exit(1);
    }
}

struct Figures {
    std::vector<double> choice, reference, startUp;
};

// One round in the prefix's present state: a choice by the program, the same by Wine's reg,
// and a start-up. Alternates the rows so that every choice changes the value.
void Round(const fs::path& root, int round, bool wineRunning, Figures& out) {
    const platform::Prefix prefix(root);
    ServerStore store(root / "drive_c" / "windows" / "TL.dat", "C:\\WINDOWS\\TL.dat");
    FakeView view;
    std::vector<platform::StartCommand> started;
    RecordingStarter starter(&started);
    Commands commands(store, prefix, view, nullptr, starter);
    out.startUp.push_back(Milliseconds([&] {
        store.OpenServerFile();
        commands.MatchRegistryServer();
    }));
    RefreshServerList(store, view);

    view.highlighted = 1 + round % 2;
    const std::string address = store.record().ServerIP[view.highlighted].str();
    out.choice.push_back(Milliseconds([&] { commands.ChooseServer(); }));
    store.CloseServerFile();
    CheckGameReads(root, address);
    if (!wineRunning) WaitWineServer(root);  // the check ran Wine; idle again for the reference

    const std::string other = "192.0.2." + std::to_string(100 + round);
    out.reference.push_back(Milliseconds([&] {
        if (!WineSetAsTheGame(root, kBattleNetKey, kServerListValue, other)) std::exit(1);
    }));
    CheckGameReads(root, other);
    if (!wineRunning) WaitWineServer(root);
}

void Print(const char* state, const Figures& f) {
    std::printf("Wine %s:\n", state);
    std::printf("  choice until the game can read it:  %8.1f ms\n", Median(f.choice));
    std::printf("  wine reg add /reg:32 (reference):   %8.1f ms\n", Median(f.reference));
    std::printf("  ratio choice / reference:           %8.2f\n", Median(f.choice) / Median(f.reference));
    std::printf("  start-up (server file and value):   %8.1f ms\n", Median(f.startUp));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (const std::string missing = WineMissing(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    setenv("WINEDEBUG", "-all", 1);
    WinePrefix prefix;
    Figures idle, running;
    for (int i = 0; i < rounds; ++i) Round(prefix.root(), i, false, idle);
    {
        RunningWindowsProgram game(prefix.root());
        if (!game.running()) {
            std::fprintf(stderr, "the Windows program that keeps Wine running did not start\n");
            return 1;
        }
        for (int i = 0; i < rounds; ++i) Round(prefix.root(), i, true, running);
    }
    std::printf("64-bit wineboot prefix, %d rounds, medians\n", rounds);
    Print("idle", idle);
    Print("running", running);
    std::printf("start-up, running / idle:             %8.2f\n", Median(running.startUp) / Median(idle.startUp));
    return 0;
}
