#pragma once
// Waiting for another program (Wine at work) without freezing the window: the window
// installs what to do meanwhile (paint, answer the desktop), and every wait of the platform
// code goes through it in small steps. Without one, a wait just sleeps.
#include <chrono>
#include <functional>

namespace tolvane::platform {

// Called with the longest time it may take; it must not run the player's input.
using WhileWaiting = std::function<void(std::chrono::milliseconds)>;

// Installs the task for the rest of the run (or until replaced); an empty one restores sleeping.
void SetWhileWaiting(WhileWaiting task);

// Lets about that much time pass, running the installed task meanwhile.
void WaitAWhile(std::chrono::milliseconds step);

}  // namespace tolvane::platform
