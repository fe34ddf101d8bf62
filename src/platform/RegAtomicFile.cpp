/*
 * Reads a file whole, within a size limit, and replaces a file by writing a hidden temporary copy
 * in the same folder, flushing it and renaming it over the target, so a reader of the name sees
 * either the old bytes or the new. The three-argument ReplaceFileAtomically also reports the new
 * file's stat, which a caller can keep to spot later outside changes.
 */
#include "platform/RegAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::platform::reg {

namespace {

// Loops over short writes and retries an interrupted one.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder is flushed so that the rename itself lasts; a failure here is not reported.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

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
    // The buffer is one byte over the stated size, so a 1000-byte file fills 1000 bytes and the
    // next read returns 0 without growing it; a size of 0 starts at 65536.
    bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
        if (used == bytes.size()) {
            // A full buffer already past kMaxFileBytes means the file grew beyond the limit.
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

bool ReplaceFileAtomically(const fs::path& file, std::string_view bytes) {
    struct stat written {};
    return ReplaceFileAtomically(file, bytes, written);
}

bool ReplaceFileAtomically(const fs::path& file, std::string_view bytes, struct stat& written) {
    std::error_code ec;
    fs::path target = file;
    // A link is followed, so its target is replaced and the link kept.
    if (fs::is_symlink(file, ec)) {
        target = fs::weakly_canonical(file, ec);
        if (ec) return false;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // The temporary file sits beside the target, so the rename stays within one file system.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const fs::path temp = pattern;

    struct stat old {};
    // Keeps the old file's permission bits, or 0644 for a new file.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    struct stat mine {};
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &mine) == 0;
    // close is checked even after a failure, and rename runs only when every step before it
    // succeeded; otherwise the temporary file is removed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    written = mine;
    return true;
}

}  // namespace tolvane::platform::reg
