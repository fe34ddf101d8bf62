/*
 * Mounts a tmpfs of the requested size on a fresh temporary folder, or records in whyNot_ why it
 * could not. Fill and Free create and delete one filler file at its root. SetReadOnly remounts the
 * same tmpfs with the same flags.
 */
#include "SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "TempPrefix.h"

namespace fs = std::filesystem;

namespace tolvane::test {

SmallDisk::SmallDisk(std::size_t bytes) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a small file system to fill needs root";
        return;
    }
    root_ = MakeTempDir("small-disk");
    // For 65536 bytes the options read "size=65536,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tolvane-small-disk", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        whyNot_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while something still has the file system busy; the error code
    // keeps a failed removal from throwing in the destructor.
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

void SmallDisk::Fill() {
    const int fd = ::open((root_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Whole pages first, then single bytes until not one more fits.
    const std::string page(4096, 'f');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

// A failed unlink, as when Fill never made the file, is ignored.
void SmallDisk::Free() { ::unlink((root_ / "filler").c_str()); }

bool SmallDisk::SetReadOnly(bool readOnly) {
    // The remount repeats the first mount's flags, and returns false without trying when nothing
    // was mounted.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return mounted_ && ::mount("tolvane-small-disk", root_.c_str(), "tmpfs", flags, nullptr) == 0;
}

}  // namespace tolvane::test
