#include "platform/WineProgram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <system_error>
#include <unistd.h>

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
    return {wine.named, std::move(arguments), std::move(environment), {}};
}

bool WineLacks32BitLoader(const std::string& prefix) {
    // Bounds a Wine that never ends; it answers at once.
    constexpr std::chrono::milliseconds kLimit{30000};
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
    // An empty WINEDEBUG, since a value that silences Wine silences this message too.
    ProcessOptions options;
    options.quiet = true;
    options.outputFd = pipe[1];
    options.errorFd = pipe[1];
    const pid_t wine =
        StartProcess(WineCommand({"--version"}, {{"WINEPREFIX", prefix}, {"WINEDEBUG", ""}, {"LC_ALL", "C"}}), options);
    ::close(pipe[1]);
    if (wine < 0) {
        ::close(pipe[0]);
        return false;
    }
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{pipe[0], POLLIN, 0};
        if (left.count() <= 0) break;
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (said.size() < 65536) said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    WaitForProcess(wine, std::max(left, std::chrono::milliseconds(0)));
    return said.find("wine32 is missing") != std::string::npos;
}

}  // namespace tolvane::platform
