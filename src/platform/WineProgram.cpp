#include "platform/WineProgram.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tolvane::platform {
namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The wineserver in a folder, when there is one this user may run.
std::optional<std::string> ServerIn(const fs::path& folder) {
    const fs::path server = folder / "wineserver";
    if (!IsExecutableFile(server.string())) return std::nullopt;
    return server.string();
}

}  // namespace

WineProgram ChooseWine() {
    WineProgram wine;
    if (const std::optional<std::string> named = Variable("WINE")) {
        wine.source = WineProgram::Source::Variable;
        wine.named = *named;
    } else {
        wine.named = "wine";
    }
    wine.file = LocateProgram(wine.named);
    if (wine.file && !IsExecutableFile(*wine.file)) wine.file.reset();  // a path to nothing to run

    if ((wine.server = Variable("WINESERVER"))) {
        wine.serverSource = WineProgram::ServerSource::Variable;
    } else if (wine.file) {
        // The wineserver beside the Wine program as it is named (a game manager's build, or
        // /usr/bin/wine beside /usr/bin/wineserver); for a link with none beside it, the one
        // beside the file the link leads to (a build linked into ~/bin).
        const fs::path file = fs::absolute(*wine.file).lexically_normal();
        std::error_code ec;
        const fs::path target = fs::canonical(file, ec);
        if ((wine.server = ServerIn(file.parent_path()))) {
            wine.serverSource = WineProgram::ServerSource::Beside;
        } else if (!ec && (wine.server = ServerIn(target.parent_path()))) {
            wine.serverSource = WineProgram::ServerSource::BesideTarget;
        }
    }
    return wine;
}

StartCommand WineCommand(std::vector<std::string> arguments,
                         std::vector<std::pair<std::string, std::string>> environment) {
    const WineProgram wine = ChooseWine();
    if (wine.server && wine.serverSource != WineProgram::ServerSource::Variable)
        environment.emplace_back("WINESERVER", *wine.server);
    return {wine.named, std::move(arguments), std::move(environment)};
}

}  // namespace tolvane::platform
