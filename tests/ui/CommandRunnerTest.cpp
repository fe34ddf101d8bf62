// The one runner of the window's commands: one command at a time, whatever comes in meanwhile
// runs afterwards in order, and slow work runs on a thread of its own while the application
// goes on without the player's input.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/CommandRunner.h"

namespace tolvane::ui {
namespace {

// Counts the key presses a widget gets.
class KeyCounter : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

class CommandRunnerTest : public ::testing::Test {
protected:
    std::vector<std::string> errors;
    CommandRunner runner{[this](const std::string& text) { errors.push_back(text); }};
};

TEST_F(CommandRunnerTest, WhatIsAskedForDuringACommandRunsAfterItInOrder) {
    std::vector<std::string> ran;
    runner.Run([&] {
        runner.Run([&] { ran.push_back("second"); });
        runner.Run([&] {
            ran.push_back("third");
            runner.Run([&] { ran.push_back("fourth"); });
        });
        ran.push_back("first");
        EXPECT_TRUE(runner.Busy());
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_FALSE(runner.Busy());
}

TEST_F(CommandRunnerTest, AnErrorEndsItsOwnCommandOnlyAndIsReported) {
    std::vector<std::string> ran;
    runner.Run([&] {
        runner.Run([&] { ran.push_back("after"); });
        throw std::runtime_error("Registry write failed");
    });
    EXPECT_EQ(ran, std::vector<std::string>{"after"});
    EXPECT_EQ(errors, std::vector<std::string>{"Registry write failed."});
}

TEST_F(CommandRunnerTest, SlowWorkRunsElsewhereWhileTimersRunAndInputIsDroppedHere) {
    KeyCounter widget;
    std::vector<std::string> ran;
    std::thread::id workThread;
    // While the work runs, a timer of the window's: its first tick posts a key press for the
    // window and asks for a command; the work ends once it has ticked a few times.
    std::atomic<bool> release = false;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
            runner.Run([&] { ran.push_back("from the timer"); });
        }
        if (ticks == 3) release = true;
    });

    runner.Run([&] {
        ticker.start(1);
        runner.RunAside([&] {
            workThread = std::this_thread::get_id();
            while (!release) std::this_thread::yield();
        });
        EXPECT_TRUE(ran.empty()) << "a command ran inside another";
        ran.push_back("the command");
    });
    ticker.stop();

    EXPECT_GE(ticks, 3);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(ran, (std::vector<std::string>{"the command", "from the timer"}));
    EXPECT_EQ(widget.presses, 0);
    EXPECT_FALSE(runner.Waiting());

    // Idle again, input is taken.
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.presses, 1);
}

TEST_F(CommandRunnerTest, WhatTheWorkThrowsIsThrownToTheCommand) {
    runner.Run([&] {
        EXPECT_THROW(runner.RunAside([] { throw std::runtime_error("no such drive"); }), std::runtime_error);
        EXPECT_FALSE(runner.Waiting());
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(CommandRunnerTest, WhatWaitsForIdleRunsOnceEverythingHasEnded) {
    std::vector<std::string> ran;
    runner.Run([&] {
        runner.WhenIdle([&] { ran.push_back("idle"); });
        runner.Run([&] { ran.push_back("queued"); });
        QCoreApplication::processEvents();
        ran.push_back("command");
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"command", "queued"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"command", "queued", "idle"}));
}

}  // namespace
}  // namespace tolvane::ui
