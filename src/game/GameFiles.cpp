// "Play Starcraft" and "Delete B.net Cache".
#include "game/GameFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/WineProgram.h"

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

// What tells one file from another, through links and letter case alike.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// The identities of a path: the entry itself and, through a link, what it names.
std::vector<Identity> IdentitiesOf(const std::filesystem::path& path) {
    std::vector<Identity> out;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) out.push_back({st.st_dev, st.st_ino});
    if (::stat(path.c_str(), &st) == 0) out.push_back({st.st_dev, st.st_ino});
    return out;
}

// Deletes the cache file as the system would: a file or a link, never a folder, a device or
// a pipe, and never one of the program's own files (its server file, the prefix's registry),
// which the system refuses to delete while they are open. A failure shows nothing.
void DeleteCacheFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& ownFiles) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return;
    for (const std::filesystem::path& own : ownFiles)
        for (const Identity& mine : IdentitiesOf(own))
            for (const Identity& theirs : IdentitiesOf(file))
                if (mine == theirs) return;
    ::unlink(file.c_str());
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
    case ProgramKind::Windows: command = platform::WineCommand({platform::Utf8FromCp1252(windowsPath)}, {}); break;
    case ProgramKind::Host: command.program = host->string(); break;
    case ProgramKind::None: return false;
    }
    command.environment.emplace_back("WINEPREFIX", std::filesystem::absolute(prefix.root()).string());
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
    if (const std::optional<std::filesystem::path> host = prefix.resolve(path)) {
        const std::filesystem::path root = prefix.root();
        DeleteCacheFile(*host, {store.path(), root / "system.reg", root / "user.reg", root / "userdef.reg"});
    }
}

}  // namespace tolvane
