// "Play Starcraft" and "Delete B.net Cache".
#include "game/GameFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp1252.h"

namespace tolvane {
namespace {

enum class ProgramKind { None, Windows, Host };

ProgramKind KindOf(const std::filesystem::path& file) {
    // Non-blocking, so that a pipe or device of that name cannot hold the window up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ProgramKind::None;
    struct stat st {};
    char signature[2] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool windows = regular && ::read(fd, signature, 2) == 2 && signature[0] == 'M' && signature[1] == 'Z';
    ::close(fd);
    if (windows) return ProgramKind::Windows;
    if (regular && ::access(file.c_str(), X_OK) == 0) return ProgramKind::Host;
    return ProgramKind::None;
}

}  // namespace

bool WindowsFileExists(const platform::Prefix& prefix, std::string_view windowsPath) {
    const std::optional<std::filesystem::path> host = prefix.resolve(windowsPath);
    if (!host) return false;
    struct stat st {};
    return ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ResolveStoredPath(ServerStore& store, const platform::Prefix& prefix, PathString& field,
                              std::string_view name) {
    if (!WindowsFileExists(prefix, field.str())) {
        field.assign(FindFileOnFixedDrives(prefix, name));
        store.SaveServerFile();
    }
    return field.str();
}

bool StartGame(const platform::Prefix& prefix, std::string_view windowsPath, platform::ProgramStarter& starter) {
    const std::optional<std::filesystem::path> host = prefix.resolve(windowsPath);
    if (!host) return false;

    platform::StartCommand command;
    switch (KindOf(*host)) {
        case ProgramKind::Windows:
            command.program = "wine";
            command.arguments = {platform::Utf8FromCp1252(windowsPath)};
            break;
        case ProgramKind::Host:
            command.program = host->string();
            break;
        case ProgramKind::None:
            return false;
    }
    command.environment = {{"WINEPREFIX", std::filesystem::absolute(prefix.root()).string()}};
    return starter.Start(command);
}

void BtnLaunchSCClick(ServerStore& store, const platform::Prefix& prefix, MainView& view,
                      platform::ProgramStarter& starter) {
    view.PlayCue(Cue::ButtonClick);
    const std::string path = ResolveStoredPath(store, prefix, store.record().StarcraftExe, kStarcraftExeName);
    if (path.empty()) {
        view.PlayCue(Cue::Error);
        view.SetStatus(kStarcraftNotFound);
        return;
    }
    StartGame(prefix, path, starter);  // a failed start shows nothing
}

void DeleteBnCache(ServerStore& store, const platform::Prefix& prefix, MainView& view) {
    const std::string path = ResolveStoredPath(store, prefix, store.record().BnCacheFile, kBnCacheName);
    if (path.empty()) {
        view.PlayCue(Cue::Error);
        view.SetStatus(kBnCacheNotFound);
        return;
    }
    // Like the system's file deletion: a file only, never a folder; a failure shows nothing.
    if (const std::optional<std::filesystem::path> host = prefix.resolve(path)) ::unlink(host->c_str());
}

}  // namespace tolvane
