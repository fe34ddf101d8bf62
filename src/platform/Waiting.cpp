#include "platform/Waiting.h"

#include <thread>

namespace tolvane::platform {

namespace {
WhileWaiting& Task() {
    static WhileWaiting task;
    return task;
}
}  // namespace

void SetWhileWaiting(WhileWaiting task) { Task() = std::move(task); }

void WaitAWhile(std::chrono::milliseconds step) {
    const auto until = std::chrono::steady_clock::now() + step;
    if (const WhileWaiting& task = Task()) task(step);
    // The task may return early (nothing to do): the rest of the step is slept.
    const auto now = std::chrono::steady_clock::now();
    if (now < until) std::this_thread::sleep_for(until - now);
}

}  // namespace tolvane::platform
