#pragma once
// The few file calls the server store and the safe file replacement make, behind one seam so
// that tests can make any of them fail part-way (a full disk, a failed flush, a failed rename).
#include <sys/types.h>

namespace tolvane::platform {

class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buffer, size_t count);
    virtual ssize_t Write(int fd, const void* buffer, size_t count);
    virtual int Flush(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Close(int fd);

    // The calls as the system makes them.
    static FileOps& System();
};

}  // namespace tolvane::platform
