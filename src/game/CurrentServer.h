#pragma once
// The one link to the game's choice of server: the registry value it reads, in the view a
// 32-bit program has of the prefix's registry.
#include <string>

#include "platform/Prefix.h"

namespace tolvane {

inline constexpr const char* kBattleNetKey = "Software\\Battle.net\\Configuration";
inline constexpr const char* kServerListValue = "Server List";

// Opens (creating) the key and reads "Server List"; "" when there is no such value or the key
// cannot be opened. May run Wine and wait for it. Throws platform::RegistryError when the
// value cannot be read as text.
std::string ReadServerChoice(const platform::Prefix& prefix);

// Opens (creating) the key and writes the address as "Server List". May run Wine and wait for
// it. Throws platform::RegistryError when the value cannot be written.
void WriteServerChoice(const platform::Prefix& prefix, const std::string& address);

// Removes what writes of the registry file that were cut short (a kill, a power cut) left
// beside it; a write still running is left alone.
void RemoveLeftoversOfChoices(const platform::Prefix& prefix);

}  // namespace tolvane
