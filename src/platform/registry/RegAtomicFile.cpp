#include "platform/registry/RegAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::platform::reg {

ReadOutcome ReadWholeFile(const fs::path& file, std::string& bytes) {
    bytes.clear();
    // Never blocks: a named pipe or a device opens at once and is then refused.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return ReadOutcome::Failed;
    }
    // Read straight into the text, sized by the file's length (it may still grow or shrink,
    // but never past the limit).
    std::size_t used = 0;
    bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > kMaxFileBytes) {
                ::close(fd);
                bytes.clear();
                return ReadOutcome::Failed;
            }
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            bytes.clear();
            return ReadOutcome::Failed;
        }
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    ::close(fd);
    return ReadOutcome::Read;
}

}  // namespace tolvane::platform::reg
