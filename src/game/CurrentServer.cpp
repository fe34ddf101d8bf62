/*
 * Each call builds its own Registry on the prefix's system registry in the 32-bit view and opens
 * the key, creation allowed, before touching the value; nothing is kept between calls.
 */
#include "game/CurrentServer.h"

#include "platform/AtomicFile.h"
#include "platform/registry/Registry.h"

namespace tolvane {

std::string ReadServerChoice(const platform::Prefix& prefix) {
    platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
    registry.OpenKey(kBattleNetKey, true);  // a key that cannot be opened reads as no value
    // Checking first keeps an absent value from being read.
    return registry.ValueExists(kServerListValue) ? registry.ReadString(kServerListValue) : std::string();
}

void WriteServerChoice(const platform::Prefix& prefix, const std::string& address) {
    platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
    registry.OpenKey(kBattleNetKey, true);
    registry.WriteString(kServerListValue, address);
}

void RemoveLeftoversOfChoices(const platform::Prefix& prefix) {
    platform::RemoveLeftoverTemporaries(prefix.systemReg());
}

}  // namespace tolvane
