#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::platform {

namespace {

constexpr std::string_view kTempTag = ".tolvane-";
constexpr std::size_t kTempSuffix = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

fs::path FolderOf(const fs::path& file);

// The folder a path lies in with every link in it followed, as the system reads it: a relative
// link is read from there, not from the text of the path that led to it.
fs::path RealFolderOf(const fs::path& file) {
    std::error_code ec;
    fs::path real = fs::canonical(FolderOf(file), ec);
    return ec ? FolderOf(file) : real;
}

// The path whose directory entry a replacement of `file` renames over: the end of a chain of
// links when that is a regular file or nothing yet, otherwise `file` itself.
fs::path ReplacedPath(const fs::path& file) {
    fs::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? RealFolderOf(target) / target.filename() : file;
        if (S_ISREG(st.st_mode)) return RealFolderOf(target) / target.filename();
        if (!S_ISLNK(st.st_mode)) return file;  // a device, pipe or folder: never replaced through a link
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return file;
        target = next.is_absolute() ? next : RealFolderOf(target) / next;
    }
    return file;  // a loop of links
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string TempPrefixFor(const fs::path& target) { return "." + target.filename().string() + std::string(kTempTag); }

bool IsTempName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTempSuffix || name.substr(0, prefix.size()) != prefix) return false;
    return name.substr(prefix.size()).find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

std::string RandomSuffix() {
    unsigned char random[kTempSuffix] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // No entropy to be had: the process, a count and the clock still tell names apart.
        static std::atomic<unsigned> count{0};
        std::uint64_t mix = (static_cast<std::uint64_t>(::getpid()) << 32) ^ (count++ * 0x9E3779B97F4A7C15ull) ^
                            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (auto& r : random) r = static_cast<unsigned char>(mix >>= 7);
    }
    std::string suffix;
    for (unsigned char r : random) suffix += kSuffixLetters[r % kSuffixLetters.size()];
    return suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new temporary file beside the target, created as any new file is (0666 less the umask)
// and locked for as long as it is open, so that no clean-up takes it from under a running
// replacement. A clean-up that came between the making and the locking has removed it: then
// another is made.
int MakeTemp(FileOps& ops, const fs::path& folder, const std::string& prefix, fs::path& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder / (prefix + RandomSuffix());
        const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0) return fd;  // no locks here: unguarded
        if (::lstat(temp.c_str(), &named) == 0 && SameFile(opened, named)) return fd;
        ops.Close(fd);  // the name is gone, or someone else's now
    }
    return -1;
}

// The permissions the new file takes over: those of the regular file it replaces.
void KeepPermissions(int fd, const fs::path& target) {
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
}

bool WriteAll(FileOps& ops, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ops.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // nothing written and no reason given
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void RemoveLeftovers(const fs::path& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat named {};
        struct stat opened {};
        // Only a regular file (nothing else by such a name is even opened) that no running
        // replacement holds, and still the one by that name.
        if (!IsTempName(entry->d_name, prefix) || ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

fs::path LinkTarget(const fs::path& file) { return ReplacedPath(file); }

Replaced ReplaceFileAtomically(const fs::path& file, std::string_view bytes, FileOps& ops, struct stat* written,
                               Links links, int* error) {
    const auto failed = [error](Replaced how, int why) {
        if (error) *error = why;
        return how;
    };
    const fs::path target = links == Links::Follow ? ReplacedPath(file) : file;
    if (!target.has_filename()) return failed(Replaced::NotCreated, EISDIR);  // no path, or a folder's
    const fs::path folder = FolderOf(target);
    const std::string prefix = TempPrefixFor(target);
    RemoveLeftovers(folder, prefix);

    fs::path temp;
    const int fd = MakeTemp(ops, folder, prefix, temp);
    if (fd < 0) return failed(Replaced::NotCreated, errno);
    KeepPermissions(fd, target);

    struct stat mine {};
    // Renamed while still open, and so still locked against a clean-up; once flushed, closing
    // has nothing left to report.
    const bool ok = WriteAll(ops, fd, bytes) && ops.Flush(fd) == 0 && ::fstat(fd, &mine) == 0 &&
                    ops.Rename(temp.c_str(), target.c_str()) == 0;
    const int why = ok ? 0 : errno;
    if (!ok) ::unlink(temp.c_str());
    ops.Close(fd);
    if (!ok) return failed(Replaced::Failed, why);
    SyncFolder(folder);
    if (written) *written = mine;
    return Replaced::Done;
}

void RemoveLeftoverTemporaries(const fs::path& file) {
    const fs::path target = ReplacedPath(file);
    if (!target.has_filename()) return;
    RemoveLeftovers(FolderOf(target), TempPrefixFor(target));
}

}  // namespace tolvane::platform
