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

// How a start of the game went.
enum class GameStart {
    Started,
    NotAWindowsProgram,  // refused: the path names no Windows program (see StartGame)
    WineMissing,         // there is no Wine program to run
    Wine32Missing,       // this Wine lacks the loader of 32-bit programs, which the game is
    Failed,              // Wine could not be started
};

// Starts the Windows program at the Windows path through Wine, as a shortcut does: detached,
// in the program's own folder, with WINEPREFIX naming the prefix and the path as Wine's one
// argument. Only a Windows program is started, and only through Wine: a program (".exe" or
// ".com" beginning "MZ"), a batch file (".bat") or a shortcut (".lnk"); anything else, a host
// program or script among them, is refused. May wait for Wine (asking whether it runs 32-bit
// programs), so it belongs off the window's thread.
GameStart StartGame(const platform::Prefix& prefix, std::string_view windowsPath, platform::ProgramStarter& starter);

// Deletes the cache file as the system would: a file or a link, never a folder, a device or
// a pipe, and never one of the program's own files (ownFiles: its server file, the prefix's
// registry), which the system refuses to delete while they are open. A failure shows nothing.
void DeleteCacheFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& ownFiles);

}  // namespace tolvane
