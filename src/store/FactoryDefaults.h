#pragma once
// The factory server table. The league and its gateways are not real, so every address
// lies in the ranges and names reserved for documentation.

namespace tolvane::defaults {

inline constexpr const char* kStarcraftExe = "C:\\Program Files\\Starcraft\\starcraft.exe";
inline constexpr const char* kBnCacheFile = "C:\\Program Files\\Starcraft\\bncache.dat";
inline constexpr const char* kBattleNetName = "Battle.net";
// Eight numeric gateways, then one host name.
inline constexpr const char* kBattleNetAddress =
    "198.51.100.21;198.51.100.22;198.51.100.23;198.51.100.24;"
    "203.0.113.131;203.0.113.132;203.0.113.133;203.0.113.134;"
    "gateway.battle.example";
inline constexpr const char* kLeagueServerName = "Kelmfest -GX-";
inline constexpr const char* kLeagueServerAddress = "192.0.2.45";
inline constexpr const char* kThirdServerName = "Vexmoor";
inline constexpr const char* kThirdServerAddress = "vexmoor.kelm.example";

}  // namespace tolvane::defaults
