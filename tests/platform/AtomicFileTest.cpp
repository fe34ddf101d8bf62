/*
 * Writes through platform::Registry into a temporary prefix that holds stray files beside
 * system.reg, then checks which of them survive the next write.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempPrefix.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;
using namespace tolvane;
using tolvane::test::ReadFile;
using tolvane::test::TempPrefix;
using tolvane::test::WriteFile;

// The registry writer clears what its killed writes left beside system.reg before it writes,
// and nothing else there.
TEST(RegistryWrite, RemovesTheLeftoversOfInterruptedWritesFirst) {
    TempPrefix prefix;
    {
        platform::Registry registry(prefix.systemReg());
        ASSERT_TRUE(registry.OpenKey("Software\\Battle.net\\Configuration", true));
    }
    const std::string written = ReadFile(prefix.systemReg());
    // Of these three planted files only the first carries system.reg's own temporary name; the
    // user.reg temporary and the .bak copy of the earlier output must come through byte for byte.
    WriteFile(prefix.root() / ".system.reg.tolvane-k1LLed", "WINE REGISTRY Version 2\n;; half");
    WriteFile(prefix.root() / ".user.reg.tolvane-k1LLed", "another file's");
    WriteFile(prefix.root() / "system.reg.bak", written);

    platform::Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey("Software\\Battle.net\\Configuration", false));
    registry.WriteString("Server List", "192.0.2.45");
    EXPECT_FALSE(fs::exists(prefix.root() / ".system.reg.tolvane-k1LLed"));
    EXPECT_EQ(ReadFile(prefix.root() / ".user.reg.tolvane-k1LLed"), "another file's");
    EXPECT_EQ(ReadFile(prefix.root() / "system.reg.bak"), written);
    // Searching for the value line checks that the write landed without tying the test to the rest
    // of the file's layout.
    EXPECT_NE(ReadFile(prefix.systemReg()).find("\"Server List\"=\"192.0.2.45\""), std::string::npos);
}
