#pragma once
// The Wine that runs the game and the registry tool: the one the WINE variable names (a
// game manager keeps Wine builds of its own and names one so), else wine from PATH; with the
// wineserver that belongs to it. Every run of Wine goes through WineCommand.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProgramStarter.h"

namespace tolvane::platform {

struct WineProgram {
    // What named the Wine program; --wine PATH sets WINE, so it counts as the variable.
    enum class Source { Variable, Path };
    // What chose its wineserver.
    enum class ServerSource {
        Variable,      // WINESERVER names it
        Beside,        // the wineserver in the Wine program's folder
        BesideTarget,  // the wineserver beside the file the Wine program's link leads to
        Wine,          // none of these: Wine finds its own (its folder, then PATH)
    };

    Source source = Source::Path;
    std::string named;                // as WINE gives it, or "wine"
    std::optional<std::string> file;  // the file that runs: a path as given, a bare name from PATH;
                                      // empty when there is none to run
    ServerSource serverSource = ServerSource::Wine;
    std::optional<std::string> server;  // the wineserver handed to Wine in WINESERVER
};

// The Wine program and its wineserver as the environment names them now. A value of WINE is
// one file name, never split into words nor read by a shell.
WineProgram ChooseWine();

// The command that runs Wine with these arguments and variables, and WINESERVER when the
// wineserver was chosen here.
StartCommand WineCommand(std::vector<std::string> arguments,
                         std::vector<std::pair<std::string, std::string>> environment);

// Whether the Wine program says it lacks the loader of 32-bit programs: Debian's wine does on
// standard error, whatever it is asked, when only the 64-bit loader is installed. Runs Wine
// (briefly, told the prefix as every run of Wine is) and waits for it.
bool WineLacks32BitLoader(const std::string& prefix);

}  // namespace tolvane::platform
