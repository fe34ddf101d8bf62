#pragma once
// The commands over a record held in memory only, with no prefix and no server file behind it:
// for the commands that need neither (the ping).
#include <vector>

#include "RecordingStarter.h"
#include "commands/Commands.h"

namespace tolvane::test {

struct CommandsInMemory {
    CommandsInMemory(MainView& view, PingComponent* ping) : commands(store, prefix, view, ping, starter) {}

    platform::Prefix prefix{"/nonexistent/prefix"};
    ServerStore store{"/nonexistent/prefix/drive_c/windows/TL.dat", "C:\\WINDOWS\\TL.dat"};
    std::vector<platform::StartCommand> started;
    RecordingStarter starter{&started};
    Commands commands;
    TServerRecord& record = store.record();
};

}  // namespace tolvane::test
