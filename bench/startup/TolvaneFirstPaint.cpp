// One start of Tolvane, as the program starts, on $WINEPREFIX; prints "painted" once its main
// window has had its first paint, then ends. Links what the program links and nothing more.
#include <QWidget>

#include "FirstPaint.h"
#include "ui/ProgramStart.h"
#include "ui/TolvaneApplication.h"

int main(int argc, char** argv) {
    tolvane::ui::TolvaneApplication app(argc, argv);
    FirstPaint watch;
    return tolvane::ui::RunProgram(app, [&watch](QWidget& mainWindow) { mainWindow.installEventFilter(&watch); });
}
