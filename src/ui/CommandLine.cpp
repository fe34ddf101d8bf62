/*
 * Reads the program's command line and acts on it before any window opens. ParseCommandLine turns
 * the arguments into a CommandLine with an action and the values of --prefix and --wine.
 * HandleCommandLine reports errors with exit status 2. It then exports the options as WINEPREFIX
 * and WINE, so that the prefix and Wine choices made afterwards see them. It prints help or the
 * version with status 0, or returns nullopt so the caller goes on.
 */
#include "ui/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ui/ErrorBox.h"

namespace fs = std::filesystem;

namespace tolvane::ui {
namespace {

// Name used in error messages on stderr.
constexpr const char* kProgram = "tolvane";

// Each option is built once, so addOptions and isSet use the same objects.
const QCommandLineOption& HelpOption() {
    static const QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    return option;
}
const QCommandLineOption& VersionOption() {
    static const QCommandLineOption option(QStringLiteral("version"));
    return option;
}
const QCommandLineOption& PrefixOption() {
    // Takes a value, shown as DIR in Qt's generated text.
    static const QCommandLineOption option(QStringLiteral("prefix"), QString(), QStringLiteral("DIR"));
    return option;
}
const QCommandLineOption& WineOption() {
    static const QCommandLineOption option(QStringLiteral("wine"), QString(), QStringLiteral("PATH"));
    return option;
}

// A path from the command line as an absolute one, so that it holds whatever folder the
// programs started with it run in ("dir/" without its slash).
fs::path Absolute(const std::string& given) {
    std::error_code ec;
    // Normalising keeps a trailing slash as an empty final element: "p/" from /home/u becomes
    // "/home/u/p/".
    fs::path path = fs::absolute(given, ec).lexically_normal();
    // If the absolute path cannot be formed, the given text is used as it stands.
    if (ec) path = given;
    // "/home/u/p/" has an empty filename and becomes "/home/u/p"; "/" has no relative path and
    // stays "/".
    if (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
    return path;
}

// Says why the prefix was chosen; prefixOption tells whether WINEPREFIX came from --prefix.
std::string Why(const platform::Prefix::Choice& now, bool prefixOption) {
    using Source = platform::Prefix::Source;
    switch (now.source) {
    case Source::WinePrefix: return prefixOption ? "named by --prefix" : "named by WINEPREFIX";
    case Source::DotWine: return "WINEPREFIX is not set, and ~/.wine holds a registry";
    case Source::Own: return "Tolvane's own: WINEPREFIX is not set, and ~/.wine holds no registry";
    }
    // Reached only for a source value outside the cases listed.
    return {};
}

std::string WineLines(const platform::WineProgram& wine, bool wineOption) {
    using Source = platform::WineProgram::Source;
    using ServerSource = platform::WineProgram::ServerSource;
    std::string text = "Wine now: ";
    if (wine.file) {
        text += *wine.file + "\n  (";
    } else {
        text += wine.named + "\n  (";
        // A name without a slash was looked up in PATH; a path with one simply had no program
        // there.
        text += wine.named.find('/') == std::string::npos ? "not found in PATH; " : "no program there; ";
    }
    switch (wine.source) {
    case Source::Variable: text += wineOption ? "named by --wine" : "named by WINE"; break;
    case Source::Path: text += "wine from PATH: WINE is not set"; break;
    }
    text += ")\n  its wineserver: ";
    switch (wine.serverSource) {
    // These three cases print the server path, dereferencing wine.server.
    case ServerSource::Variable: text += *wine.server + " (named by WINESERVER)"; break;
    case ServerSource::Beside: text += *wine.server + " (beside it)"; break;
    case ServerSource::BesideTarget: text += *wine.server + " (beside the file its link leads to)"; break;
    case ServerSource::Wine: text += "the one Wine finds itself (none beside it)"; break;
    }
    return text + "\n";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    QStringList arguments;
    // Arguments are decoded with the local 8-bit encoding, the same one used to encode the values
    // back.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-help" is --help, not -h -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({HelpOption(), VersionOption(), PrefixOption(), WineOption()});

    CommandLine line;
    // Returns a copy of line marked as an error, so each check can return its result directly.
    const auto fail = [&line](const QString& text) {
        line.action = CommandLine::Action::Error;
        line.error = text.toStdString();
        return line;
    };
    // Unknown options and missing values fail here, with Qt's own message.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(extra.first()));
    if (parser.isSet(PrefixOption())) {
        const QString folder = parser.value(PrefixOption());
        // An explicit empty value, as in --prefix=, is refused rather than ignored.
        if (folder.isEmpty()) return fail(QStringLiteral("--prefix needs a folder."));
        line.prefix = folder.toLocal8Bit().toStdString();
    }
    if (parser.isSet(WineOption())) {
        const QString program = parser.value(WineOption());
        if (program.isEmpty()) return fail(QStringLiteral("--wine needs the path of a Wine program."));
        line.wine = program.toLocal8Bit().toStdString();
    }
    // When both are given, help wins over version.
    if (parser.isSet(HelpOption())) line.action = CommandLine::Action::Help;
    else if (parser.isSet(VersionOption())) line.action = CommandLine::Action::Version;
    return line;
}

std::string HelpText(const platform::Prefix::Choice& now, bool prefixOption, const platform::WineProgram& wine,
                     bool wineOption) {
    std::error_code ec;
    // The non-throwing overload makes an unreadable root count as not there.
    const bool there = fs::exists(now.root, ec);
    std::string text =
        "Usage: tolvane [--prefix DIR] [--wine PATH]\n"
        "       tolvane --help | --version\n"
        "\n"
        "Tolvane keeps a table of up to ten StarCraft multiplayer servers and writes the one\n"
        "you choose where the game reads it: the value \"Server List\" of\n"
        "HKEY_LOCAL_MACHINE\\Software\\Battle.net\\Configuration, in the registry of the Wine\n"
        "prefix the game runs in. It pings servers, starts the game and clears its cache file.\n"
        "It opens one small window; the options only say which prefix and which Wine it uses.\n"
        "\n"
        "Options:\n"
        "  --prefix DIR   use the Wine prefix DIR, as WINEPREFIX=DIR would (for a game manager\n"
        "                 that gives each game a prefix of its own); made when not there yet\n"
        "  --wine PATH    run the game and Wine's registry tool with the Wine program PATH, as\n"
        "                 WINE=PATH would (a game manager's own Wine build; a bare name is\n"
        "                 looked up in PATH); its wineserver is the one beside it\n"
        "  -h, --help     show this text, and the prefix and Wine Tolvane would use now\n"
        "  --version      show the version\n"
        "\n"
        // clang-format off
        "Which Wine prefix, in this order:\n"
        "  1. the folder named by --prefix or WINEPREFIX;\n"
        "  2. ~/.wine, when it holds a registry (system.reg): Wine's own default;\n"
        "  3. Tolvane's own prefix, $XDG_DATA_HOME/tolvane/prefix (by default\n"
        "     ~/.local/share/tolvane/prefix), made on first start.\n"
        "The server table is the file C:\\WINDOWS\\TL.dat of that prefix.\n"
        "\n"
        "Now: " + now.root.string() + "\n"
        "  (" + Why(now, prefixOption) + ")\n" +
        (there ? "" : "  It is not there yet: Tolvane makes it on first start.\n") +
        "\n"
        "Which Wine: the program named by --wine or WINE (a path, or a name looked up in PATH),\n"
        "else wine from PATH. Its wineserver is the one in its folder, else the one beside the\n"
        "file its link leads to, else the one Wine finds itself; WINESERVER, when set, wins.\n"
        "The game is a 32-bit program: it needs Wine's 32-bit loader, which Debian on amd64\n"
        "brings with dpkg --add-architecture i386, then apt install wine32:i386.\n" +
        WineLines(wine, wineOption) +
        "\n"
        "Ping sends ICMP echoes. An ordinary user may send them only where the system allows\n"
        "it, or every start says \"Unable to get ping handle.\"; to allow it for all users:\n"
        "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n";
    // clang-format on
    return text;
}

// TOLVANE_VERSION is joined to the literal at compile time, so it must be a string literal.
std::string VersionText() { return std::string(kApplicationTitle) + " " TOLVANE_VERSION "\n"; }

std::optional<int> HandleCommandLine(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Error:
        // Exit status 2 for a usage error, with a pointer to --help.
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for what it takes.\n", kProgram, line.error.c_str(), kProgram);
        return 2;
    case CommandLine::Action::Run:
    // Run, Help and Version all go on, so the options are exported even for help.
    case CommandLine::Action::Help:
    case CommandLine::Action::Version: break;
    }
    // Overwrites any inherited WINEPREFIX, as an absolute path.
    if (!line.prefix.empty()) ::setenv("WINEPREFIX", Absolute(line.prefix).c_str(), 1);
    // A bare name stays one, for the lookup in PATH that WINE gets too.
    if (!line.wine.empty())
        ::setenv("WINE", line.wine.find('/') == std::string::npos ? line.wine.c_str() : Absolute(line.wine).c_str(), 1);
    // Help is built after the setenv calls, so Choose and ChooseWine report what the options
    // select.
    if (line.action == CommandLine::Action::Help) {
        std::fputs(HelpText(platform::Prefix::Choose(), !line.prefix.empty(), platform::ChooseWine(),
                            !line.wine.empty())
                       .c_str(),
                   stdout);
        return 0;
    }
    if (line.action == CommandLine::Action::Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    // No output and no exit status: the caller goes on to run the program.
    return std::nullopt;
}

}  // namespace tolvane::ui
