#pragma once
// The commands over a record held in memory only, with no prefix and no server file behind it:
// for the commands that need neither (the ping).
#include <string>
#include <utility>
#include <vector>

#include "RecordingStarter.h"
#include "commands/Commands.h"

namespace tolvane::test {

struct CommandsInMemory {
    CommandsInMemory(MainView& view, PingComponent* ping) : commands(store, prefix, view, ping, starter), view_(view) {}

    // Fills the table and the list with these servers (name, address), from slot 1 on.
    void List(const std::vector<std::pair<std::string, std::string>>& servers) {
        for (std::size_t k = 0; k < servers.size(); ++k) {
            record.ServerName[k].assign(servers[k].first);
            record.ServerIP[k].assign(servers[k].second);
            view_.AddRow(servers[k].first);
        }
    }

    platform::Prefix prefix{"/nonexistent/prefix"};
    ServerStore store{"/nonexistent/prefix/drive_c/windows/TL.dat", "C:\\WINDOWS\\TL.dat"};
    std::vector<platform::StartCommand> started;
    RecordingStarter starter{&started};
    Commands commands;
    TServerRecord& record = store.record();

private:
    MainView& view_;
};

}  // namespace tolvane::test
