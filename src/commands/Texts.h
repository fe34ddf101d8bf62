/*
 * Each text is a constant pointer handed to the view as it stands; those holding {} are filled by
 * Filled in Commands.cpp, which replaces only the first {}.
 */
#pragma once
// What the commands say on the status line and in their question boxes (Windows-1252).
namespace tolvane {

// Shown when every slot already has a row, or when SavePanel finds no empty slot.
inline constexpr const char* kTooManyServers = "Too many servers";
inline constexpr const char* kAddServerTitle = "Add New Starcraft Server";
inline constexpr const char* kEditServerTitle = "Edit Starcraft Server";
// Row 0 is Battle.net; these refuse editing, deleting and pinging it.
inline constexpr const char* kCannotEditBattleNet = "Can not edit Battle.net";
inline constexpr const char* kCannotDeleteBattleNet = "Can not delete Battle.net";
inline constexpr const char* kCannotPingBattleNetText = "Can not ping Battle.net";
// For a highlight that is negative or lies beyond the slots.
inline constexpr const char* kSelectServerFirst = "Select a server first";
// SavePanel refuses for each empty box in turn, so with both boxes empty the IP text is the one
// left.
inline constexpr const char* kEnterServerName = "Please enter a server name";
inline constexpr const char* kEnterServerIp = "Please enter a server IP";
inline constexpr const char* kResetQuestion = "This will reset ALL servers!";
inline constexpr const char* kStarcraftNotFound = "Starcraft.exe was not found";
inline constexpr const char* kBnCacheNotFound = "Bncache.dat was not found";
// Shown after the game starts from a found path too long for its field.
inline constexpr const char* kStarcraftPathTooLong = "Starcraft.exe path is too long to remember";
inline constexpr const char* kBnCachePathTooLong = "Bncache.dat path is too long to remember";
// Used when Wine was not found and no variable named it; the quoted command is shown to the player
// as it stands.
inline constexpr const char* kWineNotInstalled =
    "Starcraft can not start: Wine is not installed. As root, please execute \"apt-get install wine\".";
inline constexpr const char* kWine32Missing =
    "Starcraft can not start: Wine's 32-bit loader is missing. As root, please execute "
    "\"dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386\".";
// Shown once the list already shows the table that was read again.
inline constexpr const char* kTableChangedOutside =
    "Another program changed the server list. It has been read again; nothing else was done.";
// A save that failed, by its cause; {} stands for the server file's Windows path.
inline constexpr const char* kNotSavedReadOnly = "The server list could not be saved: {} is read-only.";
inline constexpr const char* kNotSavedNoRights =
    "The server list could not be saved: you have no rights to write {} or its folder.";
inline constexpr const char* kNotSavedDiskFull = "The server list could not be saved: the disk of {} is full.";
inline constexpr const char* kNotSavedOther = "The server list could not be saved: {} could not be written.";
// A prefix whose folder is another user's; {} stands for the folder.
inline constexpr const char* kPrefixOfAnotherUser =
    "The Wine prefix {} belongs to another user. Wine runs a prefix only for its owner: start Tolvane as that "
    "user, or name a prefix of your own with --prefix.";
// Status texts for the commands refused once Start found the prefix to be another user's.
inline constexpr const char* kCannotChangeOthersPrefix = "Can not change another user's prefix";
inline constexpr const char* kCannotPlayInOthersPrefix = "Can not start Starcraft in another user's prefix";
inline constexpr const char* kUninstallQuestion = "This will uninstall Tolvane!";
// The last box of Uninstall; answered Ok, the program should end.
inline constexpr const char* kUninstallDone = "Click OK and delete the Tolvane executable immediately.";

}  // namespace tolvane
