#pragma once
// The game's program and its Battle.net cache file: finding them on the fixed drives,
// starting the game and deleting the cache.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Prefix.h"
#include "platform/ProgramStarter.h"

namespace tolvane {

inline constexpr const char* kStarcraftExeName = "Starcraft.exe";
inline constexpr const char* kBnCacheName = "Bncache.dat";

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

// Whether the Windows path's last component is name, letters in any case.
bool NamesFile(std::string_view windowsPath, std::string_view name);

// Whether the Windows path names an existing entry that is not a folder.
bool WindowsFileExists(const platform::Prefix& prefix, std::string_view windowsPath);

// Starts the program at the Windows path, detached, in this program's current folder and
// with WINEPREFIX naming the prefix: a Windows program (a file beginning "MZ") through Wine
// with the path as its one argument, any other host executable directly. False when it could
// not be started.
bool StartGame(const platform::Prefix& prefix, std::string_view windowsPath, platform::ProgramStarter& starter);

// Deletes the cache file as the system would: a file or a link, never a folder, a device or
// a pipe, and never one of the program's own files (ownFiles: its server file, the prefix's
// registry), which the system refuses to delete while they are open. A failure shows nothing.
void DeleteCacheFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& ownFiles);

}  // namespace tolvane
