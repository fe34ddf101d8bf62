#include "store/ServerStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/FactoryDefaults.h"

namespace fs = std::filesystem;

namespace tolvane {

ServerStore::ServerStore(fs::path hostPath, std::string windowsPath, FileOps& ops)
    : ops_(ops), path_(std::move(hostPath)), windowsPath_(std::move(windowsPath)) {}

ServerStore::~ServerStore() { CloseHandle(); }

void ServerStore::CloseHandle() {
    if (fd_ >= 0) ops_.Close(fd_);
    fd_ = -1;
}

void ServerStore::OpenServerFile() {
    std::error_code ec;
    if (fs::is_regular_file(path_, ec)) {
        state_ = State::Closed;  // bound; open only once the file really opened
        const int fd = ops_.Open(path_.c_str(), O_RDWR, 0);
        if (fd < 0) {
            // An existing file we cannot read: keep our hands off it until the user resets.
            protected_ = true;
            return;
        }
        fd_ = fd;
        state_ = State::Open;
        if (!ReadRecord(fd)) protected_ = true;
        return;
    }

    const int fd = ops_.Open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw StoreError("Cannot create file " + windowsPath_);
    ops_.Close(fd);
    state_ = State::Closed;
    WriteDefaultServers();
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
    if (state_ == State::Unbound || protected_) return;
    CloseHandle();
    state_ = State::Closed;
    WriteWholeFile();  // a failed save leaves the old file whole; the record stays in memory
    const int fd = ops_.Open(path_.c_str(), O_RDWR, 0);
    if (fd >= 0) {
        fd_ = fd;
        state_ = State::Open;
    }
}

// Writes the record to a temporary file beside the server file, flushes it and renames it
// over the server file, so the file always holds either the old record or the new one.
bool ServerStore::WriteWholeFile() {
    std::string temp = (path_.parent_path() / (path_.filename().string() + ".XXXXXX")).string();
    const int fd = ops_.MakeTemp(temp.data());
    if (fd < 0) return false;

    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);

    const auto* bytes = reinterpret_cast<const char*>(&record_);
    std::size_t put = 0;
    bool ok = true;
    while (ok && put < kRecordSize) {
        const ssize_t n = ops_.Write(fd, bytes + put, kRecordSize - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else put += static_cast<std::size_t>(n);
    }
    ok = ok && ops_.Flush(fd) == 0;
    ok = (ops_.Close(fd) == 0) && ok;
    ok = ok && ops_.Rename(temp.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ServerStore::WriteDefaultServers() {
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
    SaveServerFile();
}

void ServerStore::CloseServerFile() {
    if (state_ != State::Open) return;
    CloseHandle();
    state_ = State::Closed;
}

}  // namespace tolvane
