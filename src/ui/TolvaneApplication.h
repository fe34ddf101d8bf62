#pragma once
// The application object: titled "Tolvane II", and the last line of defence that keeps any
// error out of Qt's event loop by showing it in the error box.
#include <QApplication>

namespace tolvane::ui {

class TolvaneApplication : public QApplication {
public:
    TolvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tolvane::ui
