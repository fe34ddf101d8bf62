// Clicks between two servers of the factory table for as long as it lives, through the
// program's own code: each click writes the registry value the game reads and saves the
// server file. The kill test ends it with SIGKILL at random moments.
//
//   save_loop <prefix> [once]
//
// Starts as the program does (the server file opened, or made with the factory table). Writes
// "ready" on its standard output once it has made one click on each server, so that everything
// a start clears up is cleared by then. With "once" it clicks the first of the two and ends.
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "commands/Commands.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;
using namespace tolvane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <prefix> [once]\n", argv[0]);
        return 2;
    }
    const bool once = argc > 2 && std::string(argv[2]) == "once";
    const platform::Prefix prefix{fs::path(argv[1])};
    ServerStore store(prefix.root() / "drive_c" / "windows" / "TL.dat", "C:\\WINDOWS\\TL.dat");
    store.OpenServerFile();

    test::FakeView view;
    std::vector<platform::StartCommand> started;
    test::RecordingStarter starter(&started);
    Commands commands(store, prefix, view, nullptr, starter);
    for (int k = 0; k < kSlots && !store.record().ServerName[k].empty(); ++k)
        view.AddRow(store.record().ServerName[k].str());
    for (long click = 0;; ++click) {
        view.highlighted = 1 + static_cast<int>(click % 2);  // rows 1 and 2: slots 2 and 3
        try {
            commands.ChooseServer();
        } catch (const platform::RegistryError&) {
            // The registry could not be written (a full disk): the server file's save is
            // still tried, as the next click would.
            store.SaveServerFile();
        }
        if (once) return 0;
        if (click == 1 && ::write(STDOUT_FILENO, "ready\n", 6) != 6) return 1;
    }
}
