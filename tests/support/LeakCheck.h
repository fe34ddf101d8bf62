#pragma once
// Where the leak check is built in: checks for leaks now, with the toolkit still up, instead of
// at exit. At exit the check runs after the toolkit's threads (the accessibility bus's, the
// image drawing pool's, the display connection's) have been told to end, and one that is
// still ending holds its own bookkeeping only in its thread-local storage, which the check
// does not read (scripts/sanitize): that was now and then reported as a leak. Anything of the
// tests' left unreachable by now is reported all the same; the check at exit then does not run.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tolvane::test {

inline void CheckLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

}  // namespace tolvane::test
