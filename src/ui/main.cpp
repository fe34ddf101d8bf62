// Tolvane II: start-up and the message loop.
#include "ui/ProgramStart.h"
#include "ui/TolvaneApplication.h"

int main(int argc, char** argv) {
    tolvane::ui::TolvaneApplication app(argc, argv);
    return tolvane::ui::RunProgram(app);
}
