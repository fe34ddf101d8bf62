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

constexpr const char* kProgram = "tolvane";

const QCommandLineOption& HelpOption() {
    static const QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    return option;
}
const QCommandLineOption& VersionOption() {
    static const QCommandLineOption option(QStringLiteral("version"));
    return option;
}
const QCommandLineOption& PrefixOption() {
    static const QCommandLineOption option(QStringLiteral("prefix"), QString(), QStringLiteral("DIR"));
    return option;
}

std::string Why(const platform::Prefix::Choice& now, bool prefixOption) {
    using Source = platform::Prefix::Source;
    switch (now.source) {
    case Source::WinePrefix: return prefixOption ? "named by --prefix" : "named by WINEPREFIX";
    case Source::DotWine: return "WINEPREFIX is not set, and ~/.wine holds a registry";
    case Source::Own: return "Tolvane's own: WINEPREFIX is not set, and ~/.wine holds no registry";
    }
    return {};
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-help" is --help, not -h -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({HelpOption(), VersionOption(), PrefixOption()});

    CommandLine line;
    const auto fail = [&line](const QString& text) {
        line.action = CommandLine::Action::Error;
        line.error = text.toStdString();
        return line;
    };
    if (!parser.parse(arguments)) return fail(parser.errorText());
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(extra.first()));
    if (parser.isSet(PrefixOption())) {
        const QString folder = parser.value(PrefixOption());
        if (folder.isEmpty()) return fail(QStringLiteral("--prefix needs a folder."));
        line.prefix = folder.toLocal8Bit().toStdString();
    }
    if (parser.isSet(HelpOption())) line.action = CommandLine::Action::Help;
    else if (parser.isSet(VersionOption())) line.action = CommandLine::Action::Version;
    return line;
}

std::string HelpText(const platform::Prefix::Choice& now, bool prefixOption) {
    std::error_code ec;
    const bool there = fs::exists(now.root, ec);
    std::string text =
        "Usage: tolvane [--prefix DIR]\n"
        "       tolvane --help | --version\n"
        "\n"
        "Tolvane keeps a table of up to ten StarCraft multiplayer servers and writes the one\n"
        "you choose where the game reads it: the value \"Server List\" of\n"
        "HKEY_LOCAL_MACHINE\\Software\\Battle.net\\Configuration, in the registry of the Wine\n"
        "prefix the game runs in. It pings servers, starts the game and clears its cache file.\n"
        "It opens one small window; the options only say which prefix that window works on.\n"
        "\n"
        "Options:\n"
        "  --prefix DIR   use the Wine prefix DIR, as WINEPREFIX=DIR would (for a game manager\n"
        "                 that gives each game a prefix of its own); made when not there yet\n"
        "  -h, --help     show this text and the prefix Tolvane would use now\n"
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
        "Ping sends ICMP echoes. An ordinary user may send them only where the system allows\n"
        "it, or every start says \"Unable to get ping handle.\"; to allow it for all users:\n"
        "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n";
    // clang-format on
    return text;
}

std::string VersionText() { return std::string(kApplicationTitle) + " " TOLVANE_VERSION "\n"; }

std::optional<int> HandleCommandLine(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for what it takes.\n", kProgram, line.error.c_str(), kProgram);
        return 2;
    case CommandLine::Action::Run:
    case CommandLine::Action::Help:
    case CommandLine::Action::Version: break;
    }
    if (!line.prefix.empty()) {
        std::error_code ec;
        fs::path folder = fs::absolute(line.prefix, ec).lexically_normal();
        if (ec) folder = line.prefix;
        if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();  // "dir/"
        ::setenv("WINEPREFIX", folder.c_str(), 1);
    }
    if (line.action == CommandLine::Action::Help) {
        std::fputs(HelpText(platform::Prefix::Choose(), !line.prefix.empty()).c_str(), stdout);
        return 0;
    }
    if (line.action == CommandLine::Action::Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace tolvane::ui
