#include "store/ServerStore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/AtomicFile.h"
#include "store/FactoryDefaults.h"

namespace fs = std::filesystem;

namespace tolvane {

using platform::RemoveLeftoverTemporaries;
using platform::Replaced;
using platform::ReplaceFileAtomically;

ServerStore::ServerStore(fs::path hostPath, std::string windowsPath, platform::FileOps& ops, std::vector<fs::path> home)
    : ops_(ops), path_(std::move(hostPath)), windowsPath_(std::move(windowsPath)) {
    for (const fs::path& folder : home) {
        std::error_code ec;
        const fs::path real = fs::canonical(folder, ec);
        if (!ec) home_.push_back(real);
    }
}

namespace {

bool Inside(const fs::path& file, const fs::path& folder) {
    const auto [f, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return f == folder.end();
}

// Up to one byte more than a record, when the path names a regular file (never opening
// anything else, which could hold the program up); nothing otherwise.
std::optional<std::string> ReadRegularFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string got(kRecordSize + 1, '\0');
        std::size_t have = 0;
        while (have < got.size()) {
            const ssize_t n = ::read(fd, got.data() + have, got.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        got.resize(have);
        bytes = std::move(got);
    }
    ::close(fd);
    return bytes;
}

SaveFailure FailureOf(int error) {
    switch (error) {
    case EROFS: return SaveFailure::ReadOnly;
    case EACCES:
    case EPERM: return SaveFailure::NoRights;
    case ENOSPC:
    case EDQUOT: return SaveFailure::DiskFull;
    default: return SaveFailure::Other;
    }
}

}  // namespace

bool ServerStore::LeadsOutOfHome() const {
    struct stat st {};
    if (home_.empty() || ::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const fs::path target = platform::LinkTarget(path_);
    for (const fs::path& folder : home_)
        if (Inside(target, folder)) return false;
    // Out of the prefix, only a file that reads as a server record is followed.
    struct stat named {};
    return !(::stat(target.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
             named.st_size == static_cast<off_t>(kRecordSize));
}

ServerStore::~ServerStore() { CloseHandle(); }

void ServerStore::CloseHandle() {
    if (fd_ >= 0) ops_.Close(fd_);
    fd_ = -1;
}

void ServerStore::OpenServerFile() {
    if (LeadsOutOfHome()) {
        // Someone else's file, or a place outside the prefix: kept from our hands, as an
        // unreadable file is, and a reset replaces the link itself.
        bound_ = true;
        protected_ = true;
        replaceLink_ = true;
        return;
    }
    RemoveLeftoverTemporaries(path_);
    struct stat st {};
    const bool found = ::stat(path_.c_str(), &st) == 0;
    const int lookupError = found ? 0 : errno;
    if (found && !S_ISDIR(st.st_mode)) {
        bound_ = true;
        // A pipe, a device or anything else that is not a regular file is never opened (a pipe
        // would hold up the start for good), and, like an existing file we cannot read, kept
        // from our hands until the user resets.
        const int fd = S_ISREG(st.st_mode) ? OpenExisting() : -1;
        if (fd < 0) {
            protected_ = true;
            return;
        }
        fd_ = fd;
        if (!ReadRecord(fd)) protected_ = true;
        return;
    }
    // A folder by that name, a loop of links or a folder we may not look into: no file can be
    // made there.
    if (found || lookupError != ENOENT) throw StoreError("Cannot create file " + windowsPath_);

    // Missing (or a link to nothing yet): the first save of the factory table is what creates
    // the file, so that a save that fails half-way (a full disk) leaves no file, and the next
    // start writes the table again.
    SetFactoryDefaults();
    const Replaced created = WriteWholeFile();
    if (created == Replaced::NotCreated) {
        record_ = TServerRecord{};
        throw StoreError("Cannot create file " + windowsPath_);
    }
    bound_ = true;
    if (created == Replaced::Done) Reopen();
}

int ServerStore::OpenExisting() {
    int fd = ops_.Open(path_.c_str(), O_RDWR | O_NONBLOCK, 0);
    // A file we may only read (read-only, another user's, on a read-only disk) is still the
    // player's table: read, and its saves refused with the reason.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ops_.Open(path_.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ops_.Close(fd);
        return -1;
    }
    return fd;
}

void ServerStore::Reopen() {
    const int fd = OpenExisting();
    if (fd >= 0) fd_ = fd;
}

bool ServerStore::ReadRecord(int fd) {
    TServerRecord loaded{};
    auto* bytes = reinterpret_cast<char*>(&loaded);
    std::size_t got = 0;
    while (got < kRecordSize) {
        const ssize_t n = ops_.Read(fd, bytes + got, kRecordSize - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;  // a short file fills the start of the record
        got += static_cast<std::size_t>(n);
    }
    record_ = loaded;
    seen_ = ReadRegularFile(path_).value_or(std::string(bytes, got));
    return true;
}

void ServerStore::AllowOverwrite() {
    protected_ = false;
    overwrite_ = true;
    seen_ = ReadRegularFile(path_).value_or(std::string());
}

bool ServerStore::ChangedOnDisk() const {
    if (!bound_ || protected_) return false;
    const std::optional<std::string> now = ReadRegularFile(path_);
    return now && *now != seen_;
}

bool ServerStore::Reload() {
    const int fd = OpenExisting();
    if (fd < 0) return false;
    CloseHandle();
    fd_ = fd;
    return ReadRecord(fd);
}

SaveFailure ServerStore::RefusesWrites() const {
    const fs::path file = platform::LinkTarget(path_);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return SaveFailure::None;  // gone: the save makes it again
    // Checked by the bits themselves, and not only by the system's say: root may write any file.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return SaveFailure::ReadOnly;
    // A replacement would rename over a file this user may not write (another user's), which
    // the folder's rights alone would allow.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return FailureOf(errno);
    return SaveFailure::None;
}

SaveFailure ServerStore::SaveServerFile() {
    const bool confirmed = std::exchange(overwrite_, false);
    if (!bound_ || protected_ || ChangedOnDisk()) return SaveFailure::None;
    if (!confirmed) {
        if (const SaveFailure refused = RefusesWrites(); refused != SaveFailure::None) return refused;
    }
    CloseHandle();
    int error = 0;
    // A failed save leaves the old file whole; the record stays in memory.
    const Replaced done = WriteWholeFile(&error);
    Reopen();
    return done == Replaced::Done ? SaveFailure::None : FailureOf(error);
}

// The file always holds either the old record or the new one, whatever happens meanwhile.
Replaced ServerStore::WriteWholeFile(int* error) {
    const std::string_view bytes(reinterpret_cast<const char*>(&record_), kRecordSize);
    const Replaced done = ReplaceFileAtomically(path_, bytes, ops_, nullptr,
                                                replaceLink_ ? platform::Links::Replace : platform::Links::Follow,
                                                error);
    if (done == Replaced::Done) {
        seen_ = std::string(bytes);
        replaceLink_ = false;
    }
    return done;
}

void ServerStore::SetFactoryDefaults() {
    record_.StarcraftExe.assign(defaults::kStarcraftExe);
    record_.BnCacheFile.assign(defaults::kBnCacheFile);
    record_.CurrentServer.assign(defaults::kBattleNetName);
    record_.ServerName[0].assign(defaults::kBattleNetName);
    record_.ServerIP[0].assign(defaults::kBattleNetAddress);
    record_.ServerName[1].assign(defaults::kLeagueServerName);
    record_.ServerIP[1].assign(defaults::kLeagueServerAddress);
    record_.ServerName[2].assign(defaults::kThirdServerName);
    record_.ServerIP[2].assign(defaults::kThirdServerAddress);
    for (int k = 3; k < kSlots; ++k) {
        record_.ServerName[k].clear();
        record_.ServerIP[k].clear();
    }
}

SaveFailure ServerStore::WriteDefaultServers() {
    SetFactoryDefaults();
    return SaveServerFile();
}

void ServerStore::CloseServerFile() { CloseHandle(); }

}  // namespace tolvane
