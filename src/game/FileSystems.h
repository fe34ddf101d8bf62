#pragma once
// Which mounted file systems a search of the drives walks. Under Wine a fixed drive (z: above
// all) reaches the whole host, which holds what Windows would never show as a fixed disk: the
// kernel's own file systems, and network shares mounted somewhere inside the tree. Local disks
// are walked whatever their file system (ext4, btrfs, xfs, vfat, NTFS through FUSE, tmpfs).
#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tolvane {

// One line of /proc/self/mountinfo, the fields that matter here.
struct MountEntry {
    dev_t device = 0;
    std::string mountPoint;  // unescaped
    std::string type;        // "ext4", "fuse.sshfs", ...
    std::string source;      // "/dev/sda1", "server:/export", "//server/share", ...
};

// The entries of a mountinfo text, as libmount reads them; lines it cannot read are passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Whether a search stays out of a file system mounted so: the kernel's view of itself
// (/proc, /sys, /dev, ...) or a share on another machine (NFS, SMB, sshfs and other network
// FUSE mounts, the desktop's own FUSE mounts under /run/user). libmount names most of them;
// file systems it counts as pseudo ones that hold files like a disk (tmpfs, overlay) are walked.
bool IsVirtualMount(const MountEntry& mount);
bool IsNetworkMount(const MountEntry& mount);

// The mount table as the search began, asked about each file system the walk comes to.
class MountTable {
public:
    MountTable();  // reads /proc/self/mountinfo through libmount
    explicit MountTable(std::vector<MountEntry> entries);

    // A folder the search must not even open: the mount point of a file system it stays out
    // of. Opening a dead network share can hang, so this is asked before the folder is opened.
    bool SkipsMountPoint(const std::string& hostFolder) const;

    // For a folder already open whose device differs from its parent's: whether its file
    // system is one the search stays out of, by the table (read again, for the system's own
    // table, when it does not know the device).
    bool Skips(dev_t device) const;

private:
    std::vector<MountEntry> entries_;
    std::unordered_set<std::string> skippedPoints_;
    std::unordered_set<dev_t> known_, skippedDevices_;
    bool fromSystem_ = false;
};

}  // namespace tolvane
