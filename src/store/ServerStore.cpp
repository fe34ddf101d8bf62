#include "store/ServerStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "store/FactoryDefaults.h"

namespace fs = std::filesystem;

namespace tolvane {

using platform::RemoveLeftoverTemporaries;
using platform::Replaced;
using platform::ReplaceFileAtomically;

ServerStore::ServerStore(fs::path hostPath, std::string windowsPath, platform::FileOps& ops)
    : ops_(ops), path_(std::move(hostPath)), windowsPath_(std::move(windowsPath)) {}

ServerStore::~ServerStore() { CloseHandle(); }

void ServerStore::CloseHandle() {
    if (fd_ >= 0) ops_.Close(fd_);
    fd_ = -1;
}

void ServerStore::OpenServerFile() {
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
    const int fd = ops_.Open(path_.c_str(), O_RDWR | O_NONBLOCK, 0);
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
    return true;
}

void ServerStore::SaveServerFile() {
    if (!bound_ || protected_) return;
    CloseHandle();
    WriteWholeFile();  // a failed save leaves the old file whole; the record stays in memory
    Reopen();
}

// The file always holds either the old record or the new one, whatever happens meanwhile.
Replaced ServerStore::WriteWholeFile() {
    return ReplaceFileAtomically(path_, std::string_view(reinterpret_cast<const char*>(&record_), kRecordSize), ops_);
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

void ServerStore::WriteDefaultServers() {
    SetFactoryDefaults();
    SaveServerFile();
}

void ServerStore::CloseServerFile() { CloseHandle(); }

}  // namespace tolvane
