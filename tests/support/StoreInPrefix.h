#pragma once
// A throw-away prefix whose server file is open as after start-up (the factory table, in a
// prefix with no registry yet), with the window as plain fields: what the command logic works
// on in a test, and the commands themselves.
#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "commands/Commands.h"
#include "platform/Prefix.h"
#include "store/ServerStore.h"

namespace tolvane::test {

struct StoreInPrefix {
    StoreInPrefix() { store.OpenServerFile(); }

    TempPrefix dir;
    platform::Prefix prefix{dir.root()};
    ServerStore store{dir.serverFile(), "C:\\WINDOWS\\TL.dat"};
    FakeView view;
    std::vector<platform::StartCommand> started;
    RecordingStarter starter{&started};
    // The commands over all of these, with no ping.
    Commands commands{store, prefix, view, nullptr, starter};
};

}  // namespace tolvane::test
