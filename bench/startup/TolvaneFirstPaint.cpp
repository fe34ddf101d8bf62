// One start of Tolvane, as the program starts, on $WINEPREFIX; prints "painted" once its main
// window has had its first paint, then ends. Links what the program links and nothing more.
#include <QWidget>

#include "FirstPaint.h"
#include "ui/CommandLine.h"
#include "ui/ProgramStart.h"
#include "ui/TolvaneApplication.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = tolvane::ui::HandleCommandLine(argc, argv)) return *status;
    static int toolkitArgc = 1;
    const auto app = tolvane::ui::StartApplication(toolkitArgc, argv);
    FirstPaint watch;
    return tolvane::ui::RunProgram(*app, [&watch](QWidget& mainWindow) { mainWindow.installEventFilter(&watch); });
}
