/*
 * Runs the window's commands one at a time and lets a command wait for slow work without freezing
 * the application. Run sets running_, runs its command, then drains queued_, which collects every
 * Run called meanwhile, including from inside RunAside's nested event loop. Tasks given to
 * WhenIdle are then posted to the event loop. RunAside runs the work on a thread while a local
 * loop keeps events flowing, and an application-wide event filter drops the player's input;
 * waiting_ counts nested waits.
 */
#include "ui/CommandRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace tolvane::ui {

// Hover, enter and leave events are not listed, so they still reach widgets while input is
// dropped.
bool IsPlayersInput(int eventType) {
    switch (static_cast<QEvent::Type>(eventType)) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

CommandRunner::CommandRunner(ErrorReporter report, QObject* parent) : QObject(parent), report_(std::move(report)) {}

// A runner destroyed during a wait must not stay installed as the application's filter.
CommandRunner::~CommandRunner() {
    if (waiting_ > 0) QCoreApplication::instance()->removeEventFilter(this);
}

void CommandRunner::Run(std::function<void()> command) {
    if (running_) {
        queued_.push_back(std::move(command));
        return;
    }
    running_ = true;
    RunGuarded(report_, command);
    while (!queued_.empty()) {
        // Moved out before the pop, since running it may queue more commands behind it.
        const std::function<void()> next = std::move(queued_.front());
        queued_.pop_front();
        RunGuarded(report_, next);
    }
    running_ = false;
    // Posted rather than called, so idle tasks start from the event loop after Run has returned.
    while (!whenIdle_.empty()) {
        QMetaObject::invokeMethod(this, std::move(whenIdle_.front()), Qt::QueuedConnection);
        whenIdle_.pop_front();
    }
}

void CommandRunner::WhenIdle(std::function<void()> task) {
    if (running_) {
        whenIdle_.push_back(std::move(task));
        return;
    }
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void CommandRunner::RunAside(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::exception_ptr error;
    std::thread worker;
    try {
        // The worker touches nothing of Qt's: a thread that did would become one of Qt's own.
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    if (waiting_++ == 0) {
        QCoreApplication::instance()->installEventFilter(this);
        emit WaitingChanged(true);
    }
    // The loop looks for the end of the work every few milliseconds, and between looks takes
    // whatever comes in for the application.
    QEventLoop loop;
    QTimer look;
    look.setInterval(std::chrono::milliseconds(5));
    connect(&look, &QTimer::timeout, &loop, [&] {
        if (done) loop.quit();
    });
    look.start();
    // Skipped if the work has already ended; an end just after this check is caught by the next 5
    // ms tick.
    if (!done) loop.exec();
    look.stop();
    worker.join();
    if (--waiting_ == 0) {
        QCoreApplication::instance()->removeEventFilter(this);
        emit WaitingChanged(false);
    }
    if (error) std::rethrow_exception(error);
}

bool CommandRunner::eventFilter(QObject* watched, QEvent* event) {
    if (waiting_ > 0 && IsPlayersInput(event->type())) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvane::ui
