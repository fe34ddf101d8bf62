#pragma once
// The font every window of the program uses: "MS Sans Serif" at 8 points where the machine
// has it, otherwise a sans font of the same 11-pixel height.
#include <QFont>

namespace tolvane::ui {

QFont WindowFont();

}  // namespace tolvane::ui
