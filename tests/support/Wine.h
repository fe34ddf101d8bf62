#pragma once
// Real Wine for tests: prefixes made by Wine's own wineboot, the game's stand-in (a 32-bit
// Windows program that reads "Server List" through the Windows API, as the game does), and
// control of a prefix's wineserver.
//
// Wineboot takes many seconds, so each kind of prefix is booted once and shared: under the
// build folder, cleared by ctest at the start of every run and made again whenever the Wine
// installation differs from the one that made it. Each test gets a private prefix: copies
// of the registry files, its own drive C whose system folders link to the shared prefix's.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "TempPrefix.h"

namespace tolvane::test {

enum class WineArch { Win64, Win32 };
void PrintTo(WineArch arch, std::ostream* os);

// Empty when wine, wineserver, wineboot and the 32-bit loader (the game is a 32-bit program)
// are installed; otherwise what is missing.
std::string WineMissing();

// The shared prefix of that kind. Tests must not change it; use WinePrefix.
std::filesystem::path WinebootPrefix(WineArch arch = WineArch::Win64);

// A private prefix copied from the shared one. Its wineserver is stopped and the folder
// removed when the object goes.
class WinePrefix : public PrefixFolder {
public:
    explicit WinePrefix(WineArch arch = WineArch::Win64);
    ~WinePrefix();
};

struct WineRun {
    int status = -1;  // exit status, -1 when it did not run or end normally
    std::string out;  // standard output
};

// Runs a Wine program (wine, wineserver, wineboot) with WINEPREFIX set to the prefix.
WineRun RunWine(const std::filesystem::path& prefix, const std::vector<std::string>& args);

// What the game's stand-in read: the error codes of RegOpenKeyExA and RegQueryValueExA, the
// value's type and its bytes as the A-call gives them (Windows-1252, with the final zero).
struct GameRead {
    long open = -1;
    long query = -1;
    std::uint32_t type = 0;
    std::string data;
    // Started as the game: its own path and its current folder, as Windows names them
    // (Windows-1252); empty otherwise.
    std::string module, folder;
    // The data as text, up to its first zero byte.
    std::string Text() const { return data.substr(0, data.find('\0')); }
};

// Runs the stand-in in the prefix, reading as a 32-bit program does (or, with view64, the
// 64-bit view) and waits for its answer; nothing when it gave none.
std::optional<GameRead> ReadAsTheGame(const std::filesystem::path& prefix, bool view64 = false);
// The same for any value of HKEY_LOCAL_MACHINE, as a 32-bit program reads it (Windows-1252 names).
std::optional<GameRead> ReadValueAsTheGame(const std::filesystem::path& prefix, const std::string& key,
                                           const std::string& name);

// Puts the stand-in at the game's default place, C:\Program Files\Starcraft\starcraft.exe,
// or at that host file, so that Play Starcraft starts it; started so, it writes what it read
// beside itself.
void InstallGameStandIn(const std::filesystem::path& prefix);
void InstallGameStandInAs(const std::filesystem::path& file);
// Waits for the answer of a stand-in started as the game (at its default place, or at that
// host file), and takes it away.
std::optional<GameRead> WaitForGameRead(const std::filesystem::path& prefix,
                                        std::chrono::seconds limit = std::chrono::seconds(90));
std::optional<GameRead> WaitForGameReadBeside(const std::filesystem::path& file,
                                              std::chrono::seconds limit = std::chrono::seconds(90));
// Makes a shortcut at the Windows path link to the program at the Windows path target,
// starting in the target's folder, as a desktop's shortcut does. True when it was made.
bool MakeShortcut(const std::filesystem::path& prefix, const std::string& link, const std::string& target);

// A Windows program that stays running, as the game does while it is played, and so keeps
// the prefix's wineserver up. The constructor returns once the program runs (its wineserver
// has loaded the registry by then), or with WineServerStarted once the wineserver holds its
// lock, which it takes before it loads the registry; the destructor ends the program and waits
// until the wineserver has written the registry and gone.
class RunningWindowsProgram {
public:
    enum class Until { ProgramRunning, WineServerStarted };
    explicit RunningWindowsProgram(const std::filesystem::path& prefix, Until until = Until::ProgramRunning);
    ~RunningWindowsProgram();
    RunningWindowsProgram(const RunningWindowsProgram&) = delete;
    RunningWindowsProgram& operator=(const RunningWindowsProgram&) = delete;

    bool running() const { return running_; }
    // Ends the program and waits until the wineserver has gone.
    void Stop();

private:
    std::filesystem::path prefix_;
    std::filesystem::path stopFile_;
    int pid_ = -1;
    bool running_ = false;
};

// `wine reg add HKLM\<key> /v <name> /d <text> /f /reg:32`: sets a value as a 32-bit
// program would (UTF-8 arguments). True when reg reports success.
bool WineSetAsTheGame(const std::filesystem::path& prefix, const std::string& key, const std::string& name,
                      const std::string& text);

// `wineserver -k`, then waits until it has written the registry and gone.
void StopWineServer(const std::filesystem::path& prefix);
// `wineserver -w`: waits until the prefix's wineserver has gone by itself.
void WaitWineServer(const std::filesystem::path& prefix);

}  // namespace tolvane::test
