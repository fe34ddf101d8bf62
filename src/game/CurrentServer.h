#pragma once
// The one link to the game's choice of server: the registry value it reads.
#include "platform/Prefix.h"
#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

inline constexpr const char* kBattleNetKey = "Software\\Battle.net\\Configuration";
inline constexpr const char* kServerListValue = "Server List";

// Start-up: opens (creating) the key, reads "Server List" and makes the last slot whose
// address equals it current. Writes neither the value nor the server file.
// Throws platform::RegistryError when the value cannot be read as text.
void MatchRegistryServer(ServerStore& store, const platform::Prefix& prefix);

// The choice of a server: writes the highlighted row's address to "Server List", marks
// that row alone, makes it current, saves and shows it on the status line.
// Throws platform::RegistryError when the value cannot be written.
void ServerListClickCheck(ServerStore& store, const platform::Prefix& prefix, MainView& view);

}  // namespace tolvane
