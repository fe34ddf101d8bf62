#include "ui/ProgramStart.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "ping/qt/QtHostResolver.h"
#include "platform/Prefix.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/ModuleAudioOut.h"
#include "ui/SingleInstance.h"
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

// Whether the Wayland display named so (a socket in XDG_RUNTIME_DIR, or a path) takes a
// connection.
bool WaylandAnswers(const std::string& display) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path =
        display[0] == '/' ? display : std::string(runtime && *runtime ? runtime : "/nonexistent") + "/" + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Whether the toolkit was asked for Wayland first (QT_QPA_PLATFORM "wayland", "wayland-egl",
// "wayland;xcb", ...); otherwise it opens its window on X.
bool WaylandAsked() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string_view(platform).substr(0, 7) == "wayland";
}

// Whether this program runs where it was built (build/src/ui/tolvane, the build's
// CMakeCache.txt two folders up), so in a source folder with its set-up script; installed,
// it does not.
bool StartedFromItsBuild() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return !ec && std::filesystem::exists(program.parent_path().parent_path().parent_path() / "CMakeCache.txt", ec);
}

std::string NoWindowLine(const QString& qtReason) {
    const bool wayland = WaylandAsked();
    const char* variable = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char* display = std::getenv(variable);
    const bool set = display && *display;
    if (!set || !(wayland ? WaylandAnswers(display) : DisplayAnswers())) {
        std::string line = "tolvane: a display is needed to show the window, and ";
        if (!set) line += std::string("none is set (") + variable + ")";
        else line += std::string(wayland ? "the Wayland display " : "the display ") + display + " does not answer";
        line += StartedFromItsBuild() ? "; on a machine without one, ./setup.sh run in Tolvane's source folder "
                                        "starts it on a virtual display\n"
                                      : "; start Tolvane in a desktop session\n";
        return line;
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

// Whether a window manager runs on the X display: it names itself on the root window.
bool WindowManagerRuns(xcb_connection_t* connection) {
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, sizeof kCheck - 1, kCheck);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (!atom) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1);
    std::free(atom);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return runs;
}

// The window shown, raised and given the focus. A window manager decides that itself; on a bare
// X display the focus is set directly, as of now: the toolkit would date the request by the
// last event it saw, which the server ignores when another window took the focus since.
void BringForward(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        if (!WindowManagerRuns(connection)) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                                XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
    }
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

    // A second start for the same prefix brings the first copy's window forward and ends.
    SingleInstance instance(prefix->root());
    if (!instance.TakeFirst()) {
        if (instance.HandOver()) return 0;
        std::fputs("tolvane: Tolvane already runs for this prefix, but does not answer\n", stderr);
        return 1;
    }

    TMainFormServices services;
    services.cues = SystemCuePlayer();
    services.ping = MakeWindowPing();
    TMainForm mainForm(*prefix, std::move(services));
    QObject::connect(&mainForm, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&mainForm, &TMainForm::Terminated, &app, &QApplication::quit, Qt::QueuedConnection);

    // Brought forward as a command of its own, after whatever command runs now.
    instance.OnHandOver([&mainForm] { mainForm.Runner().Run([&mainForm] { BringForward(mainForm); }); });

    THelpForm helpForm([&mainForm] { mainForm.PlayCue(Cue::ButtonClick); });
    mainForm.SetHelpForm(&helpForm);

    if (beforeShow) beforeShow(mainForm);
    mainForm.show();
    return app.exec();
}

}  // namespace tolvane::ui
