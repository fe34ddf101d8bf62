// The game's program and its cache file.
#include "game/GameFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/PrefixPaths.h"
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

}  // namespace

void DeleteCacheFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& ownFiles) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return;
    for (const std::filesystem::path& own : ownFiles)
        for (const Identity& mine : IdentitiesOf(own))
            for (const Identity& theirs : IdentitiesOf(file))
                if (mine == theirs) return;
    ::unlink(file.c_str());
}

bool NamesFile(std::string_view windowsPath, std::string_view name) {
    const std::size_t slash = windowsPath.find_last_of("\\/");
    const std::string_view last = slash == std::string_view::npos ? windowsPath : windowsPath.substr(slash + 1);
    return platform::SameFileName(last, name);
}

bool WindowsFileExists(const platform::Prefix& prefix, std::string_view windowsPath) {
    const std::optional<std::filesystem::path> host = prefix.resolve(windowsPath);
    if (!host) return false;
    struct stat st {};
    return ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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

}  // namespace tolvane
