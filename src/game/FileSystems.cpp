// Which mounted file systems a search of the drives walks.
#include "game/FileSystems.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tolvane {
namespace {

// File systems that hold the kernel's view of itself rather than files on a disk. Walking
// them can be endless (/proc holds every process's root) and never finds a game file.
// clang-format off
constexpr std::array<unsigned long, 20> kVirtualMagic = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC, DEBUGFS_MAGIC,   TRACEFS_MAGIC,      PSTOREFS_MAGIC,     BPF_FS_MAGIC,
    HUGETLBFS_MAGIC,  BINFMTFS_MAGIC,  EFIVARFS_MAGIC,     SELINUX_MAGIC,      SMACK_MAGIC,
    NSFS_MAGIC,       AUTOFS_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC,
    0x62656570,  // configfs
    0x19800202,  // mqueue
};

constexpr std::array<std::string_view, 24> kVirtualTypes = {
    "proc",   "sysfs",     "devpts",  "cgroup",     "cgroup2",     "securityfs", "debugfs",   "tracefs",
    "pstore", "bpf",       "hugetlbfs", "binfmt_misc", "efivarfs", "selinuxfs",  "smackfs",   "nsfs",
    "autofs", "usbfs",     "configfs", "mqueue",    "devtmpfs",    "fusectl",    "rpc_pipefs", "nfsd",
};

// Shares on another machine, as the kernel names them.
constexpr std::array<unsigned long, 12> kNetworkMagic = {
    NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, AFS_SUPER_MAGIC,
    AFS_FS_MAGIC,     CODA_SUPER_MAGIC, NCP_SUPER_MAGIC, CEPH_SUPER_MAGIC, V9FS_MAGIC,
    0x0BD00BD0,  // Lustre
    0x20030528,  // OrangeFS
};

constexpr std::array<std::string_view, 17> kNetworkTypes = {
    "nfs",     "nfs4",   "cifs",   "smb3",    "smbfs",  "ncpfs", "ncp",    "afs",   "coda",
    "9p",      "ceph",   "glusterfs", "lustre", "orangefs", "pvfs2", "beegfs", "davfs",
};

// FUSE file systems that reach other machines, by the name they mount under ("fuse.NAME").
constexpr std::array<std::string_view, 24> kNetworkFuse = {
    "sshfs",      "rclone",     "s3fs",        "gvfsd-fuse",  "kio-fuse",  "curlftpfs",
    "smbnetfs",   "davfs2",     "glusterfs",   "ceph-fuse",   "gcsfuse",   "goofys",
    "blobfuse",   "blobfuse2",  "httpfs2",     "onedriver",   "google-drive-ocamlfuse",
    "afpfs",      "afpfs-ng",   "juicefs",     "mfs",         "cvmfs2",    "seaweedfs",
    "mountpoint-s3",
};
// clang-format on

template <typename Container, typename Value>
bool Holds(const Container& c, const Value& v) {
    return std::find(std::begin(c), std::end(c), v) != std::end(c);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// mountinfo writes a blank, tab, newline and backslash in a path as \040, \011, \012, \134.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Whether a folder lies at or below a folder, compared by whole names.
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    if (!StartsWith(path, folder)) return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> out;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::istringstream head(line);
        std::string id, parent, majorMinor, root, point;
        if (!(head >> id >> parent >> majorMinor >> root >> point)) continue;
        const std::size_t dash = line.find(" - ");
        const std::size_t colon = majorMinor.find(':');
        if (dash == std::string::npos || colon == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source;
        if (!(tail >> type)) continue;
        tail >> source;
        MountEntry entry;
        try {
            entry.device = makedev(std::stoul(majorMinor.substr(0, colon)), std::stoul(majorMinor.substr(colon + 1)));
        } catch (const std::exception&) {
            continue;
        }
        entry.mountPoint = Unescape(point);
        entry.type = type;
        entry.source = Unescape(source);
        out.push_back(std::move(entry));
    }
    return out;
}

bool IsVirtualMount(const MountEntry& mount) {
    // /dev is a devtmpfs, or a plain tmpfs where a container made it.
    return Holds(kVirtualTypes, mount.type) || (mount.type == "tmpfs" && mount.mountPoint == "/dev");
}

bool IsNetworkMount(const MountEntry& mount) {
    if (Holds(kNetworkTypes, mount.type)) return true;
    const std::string_view type = mount.type;
    if (type == "fuseblk") return false;  // a FUSE driver of a local disk (NTFS, exFAT)
    if (type != "fuse" && !StartsWith(type, "fuse.")) return false;
    if (StartsWith(type, "fuse.") && Holds(kNetworkFuse, type.substr(5))) return true;
    // The desktop mounts its network places (and its portals) under the user's runtime folder.
    if (IsAtOrBelow(mount.mountPoint, "/run/user")) return true;
    // A FUSE mount of "host:path" or "//host/share" reaches another machine, whatever its driver.
    const std::string_view source = mount.source;
    return StartsWith(source, "//") || source.find(':') != std::string_view::npos;
}

MountTable::MountTable()
    : MountTable([] {
          std::ifstream file("/proc/self/mountinfo");
          std::ostringstream text;
          text << file.rdbuf();
          return ParseMountInfo(text.str());
      }()) {}

MountTable::MountTable(std::vector<MountEntry> entries) : entries_(std::move(entries)) {
    for (const MountEntry& mount : entries_)
        if (IsVirtualMount(mount) || IsNetworkMount(mount)) skippedPoints_.insert(mount.mountPoint);
}

bool MountTable::SkipsMountPoint(const std::string& hostFolder) const {
    return !skippedPoints_.empty() && skippedPoints_.count(hostFolder) != 0;
}

bool MountTable::Skips(int folderFd, dev_t device) const {
    struct statfs fs {};
    if (::fstatfs(folderFd, &fs) == 0) {
        const auto magic = static_cast<unsigned long>(fs.f_type);
        if (Holds(kVirtualMagic, magic) || Holds(kNetworkMagic, magic)) return true;
    }
    // The kernel cannot tell a FUSE share from a FUSE disk, nor /dev from another tmpfs: the
    // table can, by the device's number.
    return std::any_of(entries_.begin(), entries_.end(), [&](const MountEntry& mount) {
        return mount.device == device && (IsVirtualMount(mount) || IsNetworkMount(mount));
    });
}

}  // namespace tolvane
