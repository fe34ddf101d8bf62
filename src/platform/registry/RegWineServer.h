#pragma once
// A running wineserver keeps the prefix's registry in memory and writes it back over
// system.reg only now and then, so while one runs, reads and changes go through Wine's own
// `reg` tool instead of the file, with the view named explicitly: which loader `wine` picks
// (32- or 64-bit) must not decide where a value lands.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry/RegView.h"

namespace tolvane::platform::reg {

// Whether a wineserver holds the prefix now (it keeps a lock on a file in its server folder).
bool WineServerRunning(const std::filesystem::path& prefix);

enum class Exported { Key, NoKey, Failed };

// `wine reg export HKLM\<key> <file> /reg:NN`: Key with `text` holding the export (its
// UTF-16 turned into UTF-8), NoKey when reg finds no such key, Failed when Wine could not
// be run or did not finish in time. Key names are Windows-1252.
Exported WineExportKey(const std::filesystem::path& prefix, std::string_view key, RegView view, std::string& text);

// `wine reg add HKLM\<key> /f` and `... /v <name> /t REG_SZ /d <text> /f`, each with the
// view's /reg:NN (names and text in Windows-1252). True when reg reports success.
bool WineCreateKey(const std::filesystem::path& prefix, std::string_view key, RegView view);
bool WineSetString(const std::filesystem::path& prefix, std::string_view key, std::string_view name,
                   std::string_view text, RegView view);

}  // namespace tolvane::platform::reg
