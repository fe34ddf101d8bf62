#pragma once
// The server list as the main window shows it: one row per filled slot, the current
// server checked, and the current-server text on the status line.
#include <string>

#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

inline constexpr const char* kCurrentServerPrefix = "Current Server  \xB7  ";
inline constexpr const char* kFallbackServerName = "Battle.net (Default)";

// "Current Server  ·  " followed by CurrentServer (Windows-1252).
std::string CurrentServerText(const TServerRecord& record);

// Rebuilds the rows from the record, checks the current server (falling back to
// Battle.net, with a save, when no row bears its name) and sets the status line. Returns why
// that save failed, for the command to tell.
SaveFailure RefreshServerList(ServerStore& store, MainView& view);

}  // namespace tolvane
