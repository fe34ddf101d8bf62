// The real program from a terminal with no display: the options answer before any display is
// needed, a wrong command line is refused, and without a display one line says what is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempPrefix.h"

namespace fs = std::filesystem;
using tolvane::test::EnvironmentWithoutDisplay;
using tolvane::test::ProgramRun;
using tolvane::test::RunProgram;

namespace {

// A home of its own, so that the prefix the program names is known and nothing of the
// user's is read.
class ProgramFromATerminal : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(home); }

    // Started in the home folder, with these variables besides HOME.
    ProgramRun Start(const QStringList& args, const std::vector<std::pair<const char*, std::string>>& vars = {}) {
        QProcessEnvironment env = EnvironmentWithoutDisplay();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        for (const auto& [name, value] : vars) env.insert(QLatin1String(name), QString::fromStdString(value));
        return RunProgram(QStringLiteral(TOLVANE_PROGRAM), args, env, QString::fromStdString(home.string()));
    }

    const fs::path home = tolvane::test::MakeTempDir("home");
};

// The line of the help text that names the prefix in use, and the line after it (why).
std::string PrefixNow(const std::string& help) {
    const std::size_t at = help.find("\nNow: ");
    if (at == std::string::npos) return {};
    const std::size_t end = help.find('\n', help.find('\n', at + 1) + 1);
    return help.substr(at + 1, end - at - 1);
}

TEST_F(ProgramFromATerminal, VersionAndHelpAnswerWithoutADisplay) {
    const ProgramRun version = Start({QStringLiteral("--version")});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Tolvane II " TOLVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const ProgramRun help = Start({QLatin1String(option)});
        ASSERT_TRUE(help.finished);
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.err, "");
        // What it does, the three places in their order, and how to let ordinary users ping.
        for (const char* part :
             {"Server List", "--prefix DIR", "--version", "1. the folder named by --prefix or WINEPREFIX",
              "2. ~/.wine, when it holds a registry", "3. Tolvane's own prefix", "net.ipv4.ping_group_range"})
            EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
        EXPECT_EQ(PrefixNow(help.out), "Now: " + (home / ".local/share/tolvane/prefix").string() +
                                           "\n  (Tolvane's own: WINEPREFIX is not set, and ~/.wine holds no registry)");
    }
    EXPECT_TRUE(fs::is_empty(home)) << "asking for help makes no prefix";
}

// Which prefix the help names: --prefix means what WINEPREFIX means, and wins over it.
TEST_F(ProgramFromATerminal, HelpNamesThePrefixInUseAndWhy) {
    struct Case {
        const char* what;
        QStringList args;
        const char* winePrefix;  // relative to home; nullptr: unset
        bool dotWine;            // ~/.wine holds a registry
        std::string expected;    // the prefix, relative to home, then why
    };
    const std::vector<Case> cases = {
        {"WINEPREFIX", {}, "games/a", true, "games/a)named by WINEPREFIX"},
        {"~/.wine", {}, nullptr, true, ".wine)WINEPREFIX is not set, and ~/.wine holds a registry"},
        {"--prefix over WINEPREFIX",
         {"--prefix", QString::fromStdString((home / "games/b").string())},
         "games/a",
         true,
         "games/b)named by --prefix"},
        {"--prefix=DIR after --help", {"--help", "--prefix=games/c"}, nullptr, false, "games/c)named by --prefix"},
        {"--prefix relative, with a trailing slash",
         {"--prefix", "games/d/"},
         nullptr,
         true,
         "games/d)named by --prefix"},
    };
    fs::create_directories(home / "games/a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home / ".wine");
        if (c.dotWine) tolvane::test::WriteFile(home / ".wine/system.reg", "WINE REGISTRY Version 2\n");
        std::vector<std::pair<const char*, std::string>> vars;
        if (c.winePrefix) vars.emplace_back("WINEPREFIX", (home / c.winePrefix).string());
        QStringList args = c.args;
        if (!args.contains(QStringLiteral("--help"))) args << QStringLiteral("--help");
        // A relative --prefix is taken from the folder the program starts in: the home.
        const ProgramRun help = Start(args, vars);
        ASSERT_EQ(help.status, 0) << help.err;
        const std::size_t split = c.expected.find(')');
        const bool there = fs::exists(home / c.expected.substr(0, split));
        EXPECT_EQ(PrefixNow(help.out), "Now: " + (home / c.expected.substr(0, split)).string() + "\n  (" +
                                           c.expected.substr(split + 1) + ")");
        EXPECT_EQ(help.out.find("It is not there yet") != std::string::npos, !there) << help.out;
    }
    EXPECT_FALSE(fs::exists(home / "games/b")) << "asking for help makes no prefix";
}

// The three lines of the help text that name the Wine in use, why, and its wineserver.
std::string WineNow(const std::string& help) {
    const std::size_t at = help.find("\nWine now: ");
    if (at == std::string::npos) return {};
    std::size_t end = at + 1;
    for (int line = 0; line < 3; ++line) end = help.find('\n', end) + 1;
    return help.substr(at + 1, end - at - 2);
}

// Which Wine the help names, and its wineserver: --wine means what WINE means and wins over
// it; the wineserver is the one beside the Wine program, or beside the file its link leads to.
TEST_F(ProgramFromATerminal, HelpNamesTheWineInUseAndWhy) {
    const fs::path runner = home / "runners/wine 9 (own build)/bin";
    const fs::path plain = home / "bin";
    const fs::path links = home / "links";
    for (const fs::path& folder : {runner, plain, links}) fs::create_directories(folder);
    for (const fs::path& file : {runner / "wine", runner / "wineserver", plain / "wine", plain / "wineserver"}) {
        tolvane::test::WriteFile(file, "#!/bin/sh\n");
        fs::permissions(file, fs::perms::owner_all);
    }
    fs::create_symlink(runner / "wine", links / "wine");
    struct Case {
        const char* what;
        QStringList args;
        std::vector<std::pair<const char*, std::string>> vars;
        std::string expected;
    };
    const std::string path = plain.string() + ":/usr/bin:/bin";
    const std::vector<Case> cases = {
        {"wine from PATH",
         {},
         {{"PATH", path}},
         "Wine now: " + (plain / "wine").string() + "\n  (wine from PATH: WINE is not set)\n  its wineserver: " +
             (plain / "wineserver").string() + " (beside it)"},
        {"a game manager's Wine named by WINE",
         {},
         {{"PATH", path}, {"WINE", (runner / "wine").string()}},
         "Wine now: " + (runner / "wine").string() +
             "\n  (named by WINE)\n  its wineserver: " + (runner / "wineserver").string() + " (beside it)"},
        {"--wine, relative, over WINE",
         {"--wine", "runners/wine 9 (own build)/bin/wine"},
         {{"PATH", path}, {"WINE", (plain / "wine").string()}},
         "Wine now: " + (runner / "wine").string() +
             "\n  (named by --wine)\n  its wineserver: " + (runner / "wineserver").string() + " (beside it)"},
        {"a link to a Wine with no wineserver beside the link",
         {},
         {{"PATH", path}, {"WINE", (links / "wine").string()}},
         "Wine now: " + (links / "wine").string() + "\n  (named by WINE)\n  its wineserver: " +
             (runner / "wineserver").string() + " (beside the file its link leads to)"},
        {"WINESERVER wins",
         {},
         {{"PATH", path}, {"WINE", (runner / "wine").string()}, {"WINESERVER", "/opt/other/wineserver"}},
         "Wine now: " + (runner / "wine").string() +
             "\n  (named by WINE)\n  its wineserver: /opt/other/wineserver (named by WINESERVER)"},
        {"a value with blanks and a semicolon is one file name",
         {},
         {{"PATH", path}, {"WINE", "wine; touch " + (home / "touched").string()}},
         "Wine now: wine; touch " + (home / "touched").string() +
             "\n  (no program there; named by WINE)\n  its wineserver: the one Wine finds itself (none beside it)"},
        {"no wine in PATH",
         {},
         {{"PATH", links.string() + "/none"}},
         "Wine now: wine\n  (not found in PATH; wine from PATH: WINE is not set)\n  its wineserver: the one Wine "
         "finds itself (none beside it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun help = Start(c.args + QStringList{QStringLiteral("--help")}, c.vars);
        ASSERT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(WineNow(help.out), c.expected) << help.out;
    }
    EXPECT_FALSE(fs::exists(home / "touched"));
}

TEST_F(ProgramFromATerminal, AWrongCommandLineIsRefusedWithStatusTwo) {
    struct Case {
        QStringList args;
        const char* said;  // what standard error names
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"-platform", "offscreen"}, "Unknown option 'platform'"},
        {{"--version", "--verbose"}, "Unknown option 'verbose'"},
        {{"servers.txt"}, "Unexpected argument 'servers.txt'"},
        {{"--prefix"}, "Missing value after '--prefix'"},
        {{"--prefix="}, "--prefix needs a folder"},
        {{"--wine"}, "Missing value after '--wine'"},
        {{"--wine="}, "--wine needs the path of a Wine program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = Start(c.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tolvane: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("tolvane --help"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(home));
}

// No display, or one nobody serves, and no platform chosen: one line, status 1, no abort.
TEST_F(ProgramFromATerminal, WithoutADisplayOneLineSaysSoAndItEnds) {
    // A display number whose socket nobody holds.
    int free = 4071;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free))) ++free;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> vars;
        QStringList args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"no display", {}, {}, "none is set (DISPLAY)"},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, {}, "none is set (DISPLAY)"},
        {"a display nobody serves", {{"DISPLAY", ":" + std::to_string(free)}}, {}, "does not answer"},
        {"the toolkit asked for X", {{"QT_QPA_PLATFORM", "xcb"}}, {}, "none is set (DISPLAY)"},
        {"with a prefix", {}, {"--prefix", QString::fromStdString((home / "p").string())}, "none is set (DISPLAY)"},
        // Asked for Wayland, the line names Wayland's variable, whatever DISPLAY holds.
        {"Wayland asked for", {{"QT_QPA_PLATFORM", "wayland"}}, {}, "none is set (WAYLAND_DISPLAY)"},
        {"Wayland first, then X",
         {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":" + std::to_string(free)}},
         {},
         "none is set (WAYLAND_DISPLAY)"},
        {"a Wayland display nobody serves",
         {{"QT_QPA_PLATFORM", "wayland"},
          {"WAYLAND_DISPLAY", "wayland-tolvane-none"},
          {"XDG_RUNTIME_DIR", home.string()}},
         {},
         "the Wayland display wayland-tolvane-none does not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Start(c.args, c.vars);
        ASSERT_TRUE(run.finished);
        EXPECT_FALSE(run.crashed) << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("tolvane: a display is needed", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Run where it was built, the set-up script is at hand (installed, it is not: see
        // PackageTest).
        EXPECT_NE(run.err.find("./setup.sh run"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(home / "p")) << "no prefix is made where no window can open";
}

}  // namespace
