#pragma once
// The system's file calls as the store and the safe file replacement make them, with one
// chosen call failing the way a full disk, a broken device or missing rights would, and the
// renames counted: each one is a save that got as far as replacing the file.
#include <cerrno>
#include <fcntl.h>

#include "platform/FileOps.h"

namespace tolvane::test {

class FakeFileOps : public platform::FileOps {
public:
    // OpenExisting refuses to open a file that is there (an open without O_CREAT).
    enum class Step { None, OpenExisting, Read, Write, ShortWrite, Flush, Rename };
    Step fail = Step::None;
    int renames = 0;

    int Open(const char* path, int flags, mode_t mode) override {
        if (fail == Step::OpenExisting && !(flags & O_CREAT)) return errno = EACCES, -1;
        return platform::FileOps::Open(path, flags, mode);
    }
    ssize_t Read(int fd, void* buffer, size_t count) override {
        if (fail == Step::Read) return errno = EIO, -1;
        return platform::FileOps::Read(fd, buffer, count);
    }
    ssize_t Write(int fd, const void* buffer, size_t count) override {
        if (fail == Step::Write) return errno = ENOSPC, -1;
        if (fail == Step::ShortWrite) {
            if (count > 1000) return platform::FileOps::Write(fd, buffer, 1000);
            return errno = ENOSPC, -1;
        }
        return platform::FileOps::Write(fd, buffer, count);
    }
    int Flush(int fd) override {
        if (fail == Step::Flush) return errno = EIO, -1;
        return platform::FileOps::Flush(fd);
    }
    int Rename(const char* from, const char* to) override {
        ++renames;
        if (fail == Step::Rename) return errno = EXDEV, -1;
        return platform::FileOps::Rename(from, to);
    }
};

}  // namespace tolvane::test
