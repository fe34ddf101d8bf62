#pragma once
#include "NetNamespace.h"

namespace tolvane::test {
// True when the whole test program runs in a loopback-only namespace of its own.
extern bool g_insideOwnNamespace;
}  // namespace tolvane::test
