#include "ui/ProgramStart.h"

#include <QIcon>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "ping/qt/QtHostResolver.h"
#include "platform/Prefix.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/ModuleAudioOut.h"
#include "ui/TolvaneApplication.h"

namespace tolvane::ui {
namespace {

// Qt's messages while the application object is made: held back, so that a toolkit that
// cannot start leaves one line of ours and not its own account of each plugin it tried.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
QtMessageHandler qtHandler = nullptr;
std::vector<HeldMessage> held;

// Whether the X display that DISPLAY names takes a connection.
bool DisplayAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

std::string NoWindowLine(const QString& qtReason) {
    const char* display = std::getenv("DISPLAY");
    const bool set = display && *display;
    if (!set || !DisplayAnswers()) {
        return std::string("tolvane: a display is needed to show the window, and ") +
               (set ? "the display " + std::string(display) + " does not answer"
                    : std::string("none is set (DISPLAY)")) +
               "; on a machine without one, ./setup.sh run in Tolvane's source folder starts it on a virtual display\n";
    }
    return "tolvane: the window cannot open: " + qtReason.section(QLatin1Char('\n'), 0, 0).toStdString() + "\n";
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt ends the process after this handler returns: end it first, in order.
        const std::string line = NoWindowLine(text);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        ::_exit(1);
    }
    held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

}  // namespace

std::unique_ptr<TolvaneApplication> StartApplication(int& argc, char** argv) {
    qtHandler = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<TolvaneApplication>(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        if (qtHandler) qtHandler(m.type, context, m.text);
        else qt_message_output(m.type, context, m.text);
    }
    held.clear();
    return app;
}

int RunProgram(TolvaneApplication& app, const std::function<void(QWidget&)>& beforeShow) {
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/tolvane.ico")));

    std::optional<platform::Prefix> prefix;
    RunGuarded([](const std::string& text) { ShowErrorBox(text); },
               [&] { prefix.emplace(platform::Prefix::Locate()); });
    if (!prefix) return 1;

    TMainFormServices services;
    services.cues = SystemCuePlayer();
    services.ping = MakeWindowPing();
    TMainForm mainForm(*prefix, std::move(services));
    QObject::connect(&mainForm, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&mainForm, &TMainForm::Terminated, &app, &QApplication::quit, Qt::QueuedConnection);

    THelpForm helpForm([&mainForm] { mainForm.PlayCue(Cue::ButtonClick); });
    mainForm.SetHelpForm(&helpForm);

    if (beforeShow) beforeShow(mainForm);
    mainForm.show();
    return app.exec();
}

}  // namespace tolvane::ui
