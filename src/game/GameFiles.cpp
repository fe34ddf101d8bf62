// The game's program and its cache file.
#include "game/GameFiles.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/PrefixPaths.h"
#include "platform/WineProgram.h"

namespace tolvane {
namespace {

// What a file is to Wine, by its name's extension and its first bytes.
enum class ProgramKind { None, Pe32, Pe64, Script, Shortcut };

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool EndsWith(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           platform::SameFileName(name.substr(name.size() - extension.size()), extension);
}

ProgramKind KindOf(std::string_view windowsPath, const std::filesystem::path& file) {
    const bool program = EndsWith(windowsPath, ".exe") || EndsWith(windowsPath, ".com");
    const bool script = EndsWith(windowsPath, ".bat");
    const bool shortcut = EndsWith(windowsPath, ".lnk");
    if (!program && !script && !shortcut) return ProgramKind::None;

    // Non-blocking, so that a pipe or device of that name cannot hold the window up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ProgramKind::None;
    struct stat st {};
    unsigned char head[4] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::pread(fd, head, sizeof head, 0) : -1;
    ProgramKind kind = ProgramKind::None;
    if (script && got >= 0) {
        kind = ProgramKind::Script;
    } else if (shortcut && got == 4 && LittleEndian(head, 4) == 0x4C) {  // a shell link's header size
        kind = ProgramKind::Shortcut;
    } else if (program && got >= 2 && head[0] == 'M' && head[1] == 'Z') {
        // Wine would hand anything else to the host to run. The machine in the PE header tells
        // a 64-bit program; anything else counts as 32-bit.
        kind = ProgramKind::Pe32;
        unsigned char offset[4], pe[6];
        if (::pread(fd, offset, 4, 0x3C) == 4 && ::pread(fd, pe, 6, LittleEndian(offset, 4)) == 6 &&
            std::string_view(reinterpret_cast<char*>(pe), 4) == std::string_view("PE\0\0", 4)) {
            const std::uint32_t machine = LittleEndian(pe + 4, 2);
            if (machine == 0x8664 || machine == 0xAA64) kind = ProgramKind::Pe64;
        }
    }
    ::close(fd);
    return kind;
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

GameStart StartGame(const platform::Prefix& prefix, std::string_view windowsPath, platform::ProgramStarter& starter) {
    const std::optional<std::filesystem::path> host = prefix.resolve(windowsPath);
    if (!host) return GameStart::NotAWindowsProgram;
    const ProgramKind kind = KindOf(windowsPath, *host);
    if (kind == ProgramKind::None) return GameStart::NotAWindowsProgram;

    const platform::WineProgram wine = platform::ChooseWine();
    if (!wine.file) return GameStart::WineMissing;
    const std::string root = std::filesystem::absolute(prefix.root()).string();
    if (kind != ProgramKind::Pe64 && platform::WineLacks32BitLoader(root)) return GameStart::Wine32Missing;

    platform::StartCommand command = platform::WineCommand({platform::Utf8FromCp1252(windowsPath)}, {});
    command.environment.emplace_back("WINEPREFIX", root);
    command.workingDirectory = std::filesystem::absolute(*host).parent_path().string();
    return starter.Start(command) ? GameStart::Started : GameStart::Failed;
}

}  // namespace tolvane
