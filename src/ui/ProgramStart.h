#pragma once
// The program's start-up, from the application object to the message loop: the prefix, the
// main window (FormCreate), the quick-help window created hidden, then the main window shows.
#include <functional>
#include <memory>

class QWidget;

namespace tolvane::ui {

class TolvaneApplication;

// The application object. Where the window toolkit cannot start, for want of a display
// above all, it says so in one line on standard error and ends the process with status 1,
// where the toolkit itself would abort. argc must outlive the application.
std::unique_ptr<TolvaneApplication> StartApplication(int& argc, char** argv);

// Runs the program inside the application object and returns its exit code. beforeShow, when
// given, sees the main window just before it shows.
int RunProgram(TolvaneApplication& app, const std::function<void(QWidget&)>& beforeShow = {});

}  // namespace tolvane::ui
