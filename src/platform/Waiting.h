#pragma once
// Waiting for another program (Wine at work) or a long search without freezing the window: the window
// installs what to do meanwhile (paint, answer the desktop), and every wait of the platform
// code goes through it in small steps. Without one, a wait just sleeps.
#include <chrono>
#include <functional>

namespace tolvane::platform {

// Called with the longest time it may take; it must not run the player's input.
using WhileWaiting = std::function<void(std::chrono::milliseconds)>;

// Installs the task for the rest of the run (or until replaced); an empty one restores sleeping.
// It runs only on the thread that installed it; a wait on any other thread just sleeps.
void SetWhileWaiting(WhileWaiting task);

// Lets about that much time pass, running the installed task meanwhile.
void WaitAWhile(std::chrono::milliseconds step);

// Runs work on a thread of its own and waits for it, running the installed task meanwhile;
// what work throws is thrown here. Without a task, or when no thread can be had, work just
// runs here.
void RunAside(const std::function<void()>& work);

}  // namespace tolvane::platform
