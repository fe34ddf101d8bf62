// The search of the fixed drives for a game file.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/GameFiles.h"
#include "platform/Cp1252.h"
#include "platform/PrefixPaths.h"

namespace tolvane {
namespace {

// File systems that hold the kernel's view of itself rather than files on a disk. Walking
// them can be endless (/proc holds every process's root) and never finds a game file.
constexpr std::array<unsigned long, 20> kVirtualFileSystems = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,      DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC,   DEBUGFS_MAGIC,    TRACEFS_MAGIC,      PSTOREFS_MAGIC,     BPF_FS_MAGIC,
    HUGETLBFS_MAGIC,    BINFMTFS_MAGIC,   EFIVARFS_MAGIC,     SELINUX_MAGIC,      SMACK_MAGIC,
    NSFS_MAGIC,         AUTOFS_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC,
    0x62656570,  // configfs
    0x19800202,  // mqueue
};

// The device file system (/dev) reports itself as tmpfs; only the mount table tells them apart,
// by its type or, where /dev is a plain tmpfs, by where it is mounted.
bool IsDeviceFileSystem(dev_t device) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, majorMinor, root, mountPoint;
        fields >> mountId >> parentId >> majorMinor >> root >> mountPoint;
        if (majorMinor != id) continue;
        if (mountPoint == "/dev") return true;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        tail >> type;
        if (type == "devtmpfs") return true;
    }
    return false;
}

bool IsVirtualFileSystem(int folderFd, dev_t device) {
    struct statfs fs {};
    if (::fstatfs(folderFd, &fs) != 0) return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (std::find(kVirtualFileSystems.begin(), kVirtualFileSystems.end(), type) != kVirtualFileSystems.end())
        return true;
    return type == TMPFS_MAGIC && IsDeviceFileSystem(device);
}

struct Folder {
    std::string host;     // where it is on this machine
    std::string windows;  // how the game names it, ending in "\"
    dev_t parentDevice;
    bool top;             // the folder the search began in: followed if it is a link
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

std::string FindFileInTree(std::string_view name, const std::string& folder, const std::filesystem::path& hostFolder) {
    const platform::FileNameMatcher matcher(name);
    // Folders still to search, the next one last. A stack rather than recursion, so no
    // depth of folders can exhaust the program's own stack.
    std::vector<Folder> pending{{hostFolder.string(), folder, 0, true}};
    std::vector<std::string> subfolders;

    while (!pending.empty()) {
        const Folder current = std::move(pending.back());
        pending.pop_back();

        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (current.top ? 0 : O_NOFOLLOW);
        const int fd = ::open(current.host.c_str(), flags);
        if (fd < 0) continue;
        struct stat self {};
        if (::fstat(fd, &self) != 0 ||
            ((current.top || self.st_dev != current.parentDevice) && IsVirtualFileSystem(fd, self.st_dev))) {
            ::close(fd);
            continue;
        }
        DIR* listing = ::fdopendir(fd);
        if (!listing) {
            ::close(fd);
            continue;
        }

        subfolders.clear();
        bool found = false;
        while (const dirent* entry = ::readdir(listing)) {
            const char* entryName = entry->d_name;
            if (IsDotOrDotDot(entryName)) continue;
            unsigned char type = entry->d_type;
            if (matcher.matches(entryName)) {
                // The file system's own lookup: any entry but a folder, links followed.
                struct stat target {};
                if (::fstatat(fd, entryName, &target, 0) == 0 && !S_ISDIR(target.st_mode)) {
                    found = true;
                    break;
                }
            }
            if (entryName[0] == '.') continue;  // hidden
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
            }
            if (type == DT_DIR) subfolders.emplace_back(entryName);
        }
        ::closedir(listing);
        if (found) return current.windows + std::string(name);

        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            std::string host = current.host;
            if (host.empty() || host.back() != '/') host += '/';
            host += *it;
            pending.push_back({std::move(host), current.windows + platform::Cp1252FromUtf8(*it) + "\\",
                               self.st_dev, false});
        }
    }
    return {};
}

std::string FindFileOnFixedDrives(const platform::Prefix& prefix, std::string_view name) {
    for (const platform::Drive& drive : prefix.drives()) {
        if (drive.type != platform::DriveType::Fixed) continue;
        std::string found = FindFileInTree(name, std::string(1, drive.letter) + ":\\", drive.root);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace tolvane
