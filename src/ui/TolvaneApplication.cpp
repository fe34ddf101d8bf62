/*
 * Names the application and runs every event delivery through RunGuarded, so an error thrown by a
 * handler is shown in the error box.
 */
#include "ui/TolvaneApplication.h"

#include "ui/ErrorBox.h"

namespace tolvane::ui {

TolvaneApplication::TolvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    setDesktopFileName(QStringLiteral("tolvane"));
}

bool TolvaneApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunGuarded([](const std::string& text) { ShowErrorBox(text); },
               [&] { handled = QApplication::notify(receiver, event); });
    // Stays false when the delivery threw before it returned.
    return handled;
}

}  // namespace tolvane::ui
