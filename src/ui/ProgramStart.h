#pragma once
// The program's start-up, from the application object to the message loop: the prefix, the
// main window (FormCreate), the quick-help window created hidden, then the main window shows.
#include <functional>

class QWidget;

namespace tolvane::ui {

class TolvaneApplication;

// Runs the program inside the application object and returns its exit code. beforeShow, when
// given, sees the main window just before it shows.
int RunProgram(TolvaneApplication& app, const std::function<void(QWidget&)>& beforeShow = {});

}  // namespace tolvane::ui
