#pragma once
// The one owner of a running command. Every command the player gives (a label-button, the
// list's check box or keys, a menu item, help, a close) and every handler that would start one
// (a name lookup's answer, a timer) goes through Run. One runs at a time: whatever asks to run
// meanwhile waits its turn and runs, in order, once the running command has ended.
//
// While a command waits for slow work (Wine at work, a search of the drives, an echo), the work
// runs on a thread of its own and the application goes on: windows paint, timers run and the
// desktop is answered, but the player's input is dropped, whatever the wait.
#include <QObject>
#include <deque>
#include <functional>

#include "ui/ErrorBox.h"

namespace tolvane::ui {

class CommandRunner : public QObject {
    Q_OBJECT
public:
    explicit CommandRunner(ErrorReporter report, QObject* parent = nullptr);
    ~CommandRunner() override;

    // Runs the command under the top-level error handler: now, or after the running one.
    void Run(std::function<void()> command);

    // Runs work on a thread of its own and returns once it has ended, handing on what it threw.
    // Meanwhile the application's events are processed with the player's input dropped; a
    // command asked for meanwhile waits for the running one. Without a thread, work runs here.
    void RunAside(const std::function<void()>& work);

    // Whether a command is running (or waiting), so that what comes in must wait.
    bool Busy() const { return running_; }
    // Whether slow work is under way, the player's input being dropped.
    bool Waiting() const { return waiting_ > 0; }

    // Runs once the running command and all that waited for it have ended; at once when idle.
    void WhenIdle(std::function<void()> task);

signals:
    // Slow work began (true) or ended (false).
    void WaitingChanged(bool waiting);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ErrorReporter report_;
    bool running_ = false;
    int waiting_ = 0;
    std::deque<std::function<void()>> queued_;
    std::deque<std::function<void()>> whenIdle_;
};

// What the player does with mouse, keyboard, wheel, touch or tablet.
bool IsPlayersInput(int eventType);

}  // namespace tolvane::ui
