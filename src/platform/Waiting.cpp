#include "platform/Waiting.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tolvane::platform {

namespace {
struct Installed {
    WhileWaiting task;
    std::thread::id thread;  // the window's: the task runs there only
};

Installed& TheTask() {
    static Installed installed;
    return installed;
}

// The task, on the thread that installed it; none elsewhere.
WhileWaiting Task() {
    const Installed& installed = TheTask();
    return installed.thread == std::this_thread::get_id() ? installed.task : WhileWaiting();
}
}  // namespace

void SetWhileWaiting(WhileWaiting task) { TheTask() = {std::move(task), std::this_thread::get_id()}; }

void WaitAWhile(std::chrono::milliseconds step) {
    const auto until = std::chrono::steady_clock::now() + step;
    if (const WhileWaiting task = Task()) task(step);
    // The task may return early (nothing to do): the rest of the step is slept.
    const auto now = std::chrono::steady_clock::now();
    if (now < until) std::this_thread::sleep_for(until - now);
}

void RunAside(const std::function<void()>& work) {
    const WhileWaiting task = Task();
    if (!task) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    // A step short enough that the window repaints smoothly, long enough to cost nothing.
    constexpr std::chrono::milliseconds kStep(15);
    while (true) {
        {
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, kStep, [&] { return done; })) break;
        }
        task(kStep);
    }
    worker.join();
    // Once more for what came in since the last step, so that it is dealt with as during
    // the wait rather than after it.
    task(std::chrono::milliseconds(0));
    if (error) std::rethrow_exception(error);
}

}  // namespace tolvane::platform
