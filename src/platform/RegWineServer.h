#pragma once
// A running wineserver keeps the prefix's registry in memory and writes it back over
// system.reg, so while one runs, changes go through Wine's own `reg` tool instead of
// the file.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::platform::reg {

// Whether a wineserver holds the prefix now (it keeps a lock on a file in its server folder).
bool WineServerRunning(const std::filesystem::path& prefix);

// `wine reg add HKLM\<key> /f` and `... /v <name> /t REG_SZ /d <text> /f` in the prefix
// (names and text in Windows-1252). True when reg reports success.
bool WineCreateKey(const std::filesystem::path& prefix, std::string_view key);
bool WineSetString(const std::filesystem::path& prefix, std::string_view key, std::string_view name,
                   std::string_view text);

}  // namespace tolvane::platform::reg
