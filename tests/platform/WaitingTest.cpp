// Waiting without freezing the window: work set aside on a thread of its own while the
// window's task runs on the window's thread, and only there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Waiting.h"

using namespace std::chrono_literals;
using tolvane::platform::RunAside;
using tolvane::platform::SetWhileWaiting;
using tolvane::platform::WaitAWhile;

namespace {

struct TaskCounter {
    std::atomic<int> calls{0};
    std::atomic<int> callsOffThisThread{0};
    TaskCounter() {
        const std::thread::id mine = std::this_thread::get_id();
        SetWhileWaiting([this, mine](std::chrono::milliseconds) {
            ++calls;
            if (std::this_thread::get_id() != mine) ++callsOffThisThread;
        });
    }
    ~TaskCounter() { SetWhileWaiting({}); }
};

TEST(RunAside, RunsTheWorkElsewhereWhileTheTaskRunsHere) {
    TaskCounter counter;
    std::thread::id workThread;
    bool waitedInWork = false;
    RunAside([&] {
        workThread = std::this_thread::get_id();
        // A wait inside the work (Wine, say) must not run the window's task on its thread.
        WaitAWhile(50ms);
        std::this_thread::sleep_for(200ms);
        waitedInWork = true;
    });
    EXPECT_TRUE(waitedInWork);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_GE(counter.calls, 5);  // every 15 ms or so, and once more at the end
    EXPECT_EQ(counter.callsOffThisThread, 0);
}

TEST(RunAside, HandsOnWhatTheWorkThrows) {
    TaskCounter counter;
    EXPECT_THROW(RunAside([] { throw std::runtime_error("no such drive"); }), std::runtime_error);
}

TEST(RunAside, WithoutATaskRunsTheWorkHere) {
    std::thread::id workThread;
    RunAside([&] { workThread = std::this_thread::get_id(); });
    EXPECT_EQ(workThread, std::this_thread::get_id());
}

}  // namespace
