#include "ui/CommandRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace tolvane::ui {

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
        const std::function<void()> next = std::move(queued_.front());
        queued_.pop_front();
        RunGuarded(report_, next);
    }
    running_ = false;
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
    QEventLoop loop;
    std::atomic<bool> done = false;
    std::exception_ptr error;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            // Posted to the loop's thread; if the loop has not started yet, it quits as it starts.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    if (waiting_++ == 0) {
        QCoreApplication::instance()->installEventFilter(this);
        emit WaitingChanged(true);
    }
    // A nested loop elsewhere (a box shown by a timer) may take the quit meant for this one.
    while (!done) loop.exec();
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
