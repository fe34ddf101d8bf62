// Which prefix the program uses, and the one it makes for itself.
#include "platform/Prefix.h"
#include "platform/registry/Registry.h"

#include "TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using tolvane::platform::Prefix;
using tolvane::platform::Registry;
using tolvane::test::MakeTempDir;
using tolvane::test::ReadFile;
using tolvane::test::WriteFile;

namespace {

// Sets HOME, WINEPREFIX and XDG_DATA_HOME for one test and puts them back afterwards.
class PrefixLocate : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        home = MakeTempDir("home");
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    fs::path home;

private:
    static constexpr const char* kNames[] = {"HOME", "WINEPREFIX", "XDG_DATA_HOME"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(PrefixLocate, FollowsTheRulesInOrder) {
    struct Case {
        const char* what;
        const char* winePrefix;  // relative to home; nullptr: unset
        bool dotWineHasRegistry;
        bool dotWineExists;
        const char* xdgDataHome;  // relative to home; nullptr: unset
        const char* expected;     // relative to home
        Prefix::Source source;
    };
    const Case cases[] = {
        {"WINEPREFIX wins", "games/prefix", true, true, "data", "games/prefix", Prefix::Source::WinePrefix},
        {"empty WINEPREFIX counts as unset", "", true, true, nullptr, ".wine", Prefix::Source::DotWine},
        {"~/.wine with a registry", nullptr, true, true, "data", ".wine", Prefix::Source::DotWine},
        {"~/.wine without a registry", nullptr, false, true, "data", "data/tolvane/prefix", Prefix::Source::Own},
        {"no ~/.wine, default data folder", nullptr, false, false, nullptr, ".local/share/tolvane/prefix",
         Prefix::Source::Own},
    };
    // The game manager's prefix exists and holds the game; it is used as it is.
    WriteFile(home / "games/prefix/drive_c/game.exe", "MZ");
    for (const auto& c : cases) {
        fs::remove_all(home / ".wine");
        if (c.dotWineExists) fs::create_directories(home / ".wine");
        if (c.dotWineHasRegistry) WriteFile(home / ".wine" / "system.reg", "WINE REGISTRY Version 2\n");
        if (c.winePrefix) setenv("WINEPREFIX", c.winePrefix[0] ? (home / c.winePrefix).c_str() : "", 1);
        else unsetenv("WINEPREFIX");
        if (c.xdgDataHome) setenv("XDG_DATA_HOME", (home / c.xdgDataHome).c_str(), 1);
        else unsetenv("XDG_DATA_HOME");

        const Prefix::Choice choice = Prefix::Choose();
        EXPECT_EQ(choice.root, home / c.expected) << c.what;
        EXPECT_EQ(choice.source, c.source) << c.what;
        EXPECT_EQ(Prefix::Locate().root(), home / c.expected) << c.what;
    }
    EXPECT_FALSE(fs::exists(home / "games/prefix/system.reg")) << "an existing named prefix is used, not changed";
    EXPECT_FALSE(fs::exists(home / "games/prefix/dosdevices"));
}

TEST_F(PrefixLocate, ChoosingMakesNothing) {
    setenv("WINEPREFIX", (home / "not-yet").c_str(), 1);
    EXPECT_EQ(Prefix::Choose().root, home / "not-yet");
    unsetenv("WINEPREFIX");
    EXPECT_EQ(Prefix::Choose().root, home / ".local/share/tolvane/prefix");
    EXPECT_TRUE(fs::is_empty(home));
}

// The program's own prefix, and a folder named by WINEPREFIX that is not there yet (a new
// prefix of a game manager, say), are made alike, once.
TEST_F(PrefixLocate, MakesAMissingPrefixOnceAndKeepsIt) {
    struct Case {
        const char* what;
        const char* winePrefix;  // relative to home; nullptr: unset
        const char* expected;    // relative to home
    };
    const Case cases[] = {
        {"its own prefix", nullptr, ".local/share/tolvane/prefix"},
        {"a named folder that is not there", "games/new prefix", "games/new prefix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.winePrefix) setenv("WINEPREFIX", (home / c.winePrefix).c_str(), 1);
        else unsetenv("WINEPREFIX");
        const Prefix made = Prefix::Locate();
        const fs::path root = home / c.expected;
        ASSERT_EQ(made.root(), root);
        EXPECT_EQ(made.systemReg(), root / "system.reg");
        ASSERT_TRUE(fs::is_symlink(root / "dosdevices" / "c:"));
        EXPECT_EQ(fs::read_symlink(root / "dosdevices" / "c:"), "../drive_c");
        EXPECT_TRUE(fs::is_directory(root / "dosdevices" / "c:" / "windows"));
        EXPECT_TRUE(ReadFile(made.systemReg()).starts_with("WINE REGISTRY Version 2\n"));

        {
            Registry registry(made.systemReg());
            ASSERT_TRUE(registry.OpenKey("Software\\Battle.net\\Configuration", true));
            registry.WriteString("Server List", "1.2.3.4");
        }
        const std::string written = ReadFile(made.systemReg());
        EXPECT_EQ(Prefix::Locate().root(), root);
        EXPECT_EQ(ReadFile(made.systemReg()), written) << "a second start must not reset the registry";
    }
}

// Its own prefix made by another user (a start under sudo, say) is theirs: not completed, and
// told as theirs. Giving a folder away needs root.
TEST_F(PrefixLocate, AnotherUsersOwnPrefixIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path root = home / ".local/share/tolvane/prefix";
    fs::create_directories(root);
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    const Prefix prefix = Prefix::Locate();
    EXPECT_EQ(prefix.root(), root);
    EXPECT_TRUE(prefix.OwnedByAnotherUser());
    EXPECT_TRUE(fs::is_empty(root));
    // Given back, it is completed as the program's own.
    ASSERT_EQ(::chown(root.c_str(), ::getuid(), ::getgid()), 0);
    EXPECT_FALSE(Prefix::Locate().OwnedByAnotherUser());
    EXPECT_TRUE(fs::is_directory(root / "drive_c" / "windows"));
}

TEST_F(PrefixLocate, AnUnwritableHomeStillGivesAPrefix) {
    WriteFile(home / ".local", "a file where the folder should be");
    const Prefix prefix = Prefix::Locate();
    EXPECT_EQ(prefix.root(), home / ".local/share/tolvane/prefix");
    Registry registry(prefix.systemReg());
    EXPECT_FALSE(registry.OpenKey("Software\\Battle.net\\Configuration", true));
}

}  // namespace
