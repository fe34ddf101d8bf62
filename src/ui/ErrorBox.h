#pragma once
// The program's top-level error handler: an error that escapes a handler ends it and its
// text is shown in a modal box titled with the application's title; the program goes on.
#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace tolvane::ui {

inline constexpr const char* kApplicationTitle = "Tolvane II";

// Windows-1252 text with a full stop appended when its last character's code is above
// that of the full stop.
std::string WithFullStop(std::string text);

// Shows a Windows-1252 error text (full stop already applied) to the user.
using ErrorReporter = std::function<void(const std::string& text)>;

// The modal box: title "Tolvane II", the error icon, one OK button, the text as plain text.
void ShowErrorBox(const std::string& text, QWidget* parent = nullptr);

// Runs a handler body; whatever it throws is shown through the reporter and goes no further.
template <class Body>
void RunGuarded(const ErrorReporter& report, Body&& body) noexcept {
    try {
        try {
            body();
        } catch (const std::exception& error) {
            report(WithFullStop(error.what()));
        } catch (...) {
            report(WithFullStop("Unknown error"));
        }
    } catch (...) {
        // The reporter itself failed; there is nowhere left to show it.
    }
}

}  // namespace tolvane::ui
