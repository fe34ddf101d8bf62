#pragma once
// The command line: --help, --version, --prefix DIR and --wine PATH. They are read before the window
// toolkit starts, so they need no display; none of them changes what the window does.
#include <optional>
#include <string>

#include "platform/Prefix.h"
#include "platform/WineProgram.h"

namespace tolvane::ui {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string prefix;  // the folder given with --prefix; empty when none was
    std::string wine;    // the Wine program given with --wine; empty when none was
    std::string error;   // what is wrong with the command line, for Action::Error
};

CommandLine ParseCommandLine(int argc, char** argv);

// What the program does, how it chooses its Wine prefix and its Wine, and those it would use
// now. prefixOption and wineOption tell whether WINEPREFIX and WINE came from --prefix and
// --wine.
std::string HelpText(const platform::Prefix::Choice& now, bool prefixOption, const platform::WineProgram& wine,
                     bool wineOption);
std::string VersionText();

// Acts on the command line: --prefix becomes WINEPREFIX (an absolute path, as Wine needs it,
// so that the programs started in the prefix use it too), --wine becomes WINE (absolute too); --help and --version
// print their text, and a wrong command line an error on standard error. Returns the exit status where the program ends
// here (0, or 2 for a wrong command line), nothing where the window opens.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace tolvane::ui
