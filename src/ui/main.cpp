// Tolvane II: the command line, then start-up and the message loop.
#include "ui/CommandLine.h"
#include "ui/ProgramStart.h"
#include "ui/TolvaneApplication.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = tolvane::ui::HandleCommandLine(argc, argv)) return *status;
    // The toolkit sees no option: they are all the program's own.
    static int toolkitArgc = 1;
    const auto app = tolvane::ui::StartApplication(toolkitArgc, argv);
    return tolvane::ui::RunProgram(*app);
}
