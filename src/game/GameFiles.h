#pragma once
// The game's program and its Battle.net cache file: finding them on the fixed drives,
// starting the game and deleting the cache.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Prefix.h"
#include "platform/ProgramStarter.h"
#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

inline constexpr const char* kStarcraftExeName = "Starcraft.exe";
inline constexpr const char* kBnCacheName = "Bncache.dat";
inline constexpr const char* kStarcraftNotFound = "Starcraft.exe was not found";
inline constexpr const char* kBnCacheNotFound = "Bncache.dat was not found";

// The Windows path of the first file called name (letter case ignored) in folder or below it,
// or the empty text. folder is a Windows path ending in "\" and hostFolder the folder it
// names. A folder's own files come before its subfolders, and subfolders are searched
// depth-first in listing order. Hidden folders (names beginning with "."), links to folders
// and the kernel's virtual file systems are not entered; folders that cannot be read yield
// nothing. The path found ends in name as given.
std::string FindFileInTree(std::string_view name, const std::string& folder, const std::filesystem::path& hostFolder);

// The Windows path of the first file called name on the fixed drives, taken A to Z, or the
// empty text.
std::string FindFileOnFixedDrives(const platform::Prefix& prefix, std::string_view name);

// Whether the Windows path names an existing entry that is not a folder.
bool WindowsFileExists(const platform::Prefix& prefix, std::string_view windowsPath);

// Leaves a field that names a file alone; otherwise searches the fixed drives for name,
// stores the result (cut to the field's width; empty when nothing was found) and saves the
// server file. Returns the field as stored.
std::string ResolveStoredPath(ServerStore& store, const platform::Prefix& prefix, PathString& field,
                              std::string_view name);

// Starts the program at the Windows path, detached, in this program's current folder and
// with WINEPREFIX naming the prefix: a Windows program (a file beginning "MZ") through Wine
// with the path as its one argument, any other host executable directly. False when it could
// not be started.
bool StartGame(const platform::Prefix& prefix, std::string_view windowsPath, platform::ProgramStarter& starter);

// "Play Starcraft": click cue, resolve StarcraftExe, then start the game or report it missing.
void BtnLaunchSCClick(ServerStore& store, const platform::Prefix& prefix, MainView& view,
                      platform::ProgramStarter& starter);

// "Delete B.net Cache": resolve BnCacheFile, then delete the file or report it missing.
void DeleteBnCache(ServerStore& store, const platform::Prefix& prefix, MainView& view);

}  // namespace tolvane
