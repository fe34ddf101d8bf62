/*
 * Passes each file call straight to the system (Flush is fsync, Rename is std::rename), so that a
 * test can override any one of them; System hands out one shared instance built on first use.
 */
#include "platform/FileOps.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tolvane::platform {

// O_CLOEXEC is added to every open.
int FileOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
ssize_t FileOps::Read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t FileOps::Write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }
int FileOps::Flush(int fd) { return ::fsync(fd); }
int FileOps::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileOps::Close(int fd) { return ::close(fd); }

FileOps& FileOps::System() {
    static FileOps ops;
    return ops;
}

}  // namespace tolvane::platform
