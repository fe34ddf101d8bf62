// Which mounted file systems a search of the drives walks. util-linux's libmount reads the
// mount table and knows most network and kernel file systems by name; the rules here cover
// only what it does not know.
#include "game/FileSystems.h"

#include <libmount/libmount.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>

namespace tolvane {
namespace {

// clang-format off
// libmount counts these among the pseudo file systems, yet they hold files as a disk does
// (a container's root is an overlay, /tmp a tmpfs): they are walked. A FUSE mount is judged
// by the rules for shares below.
constexpr std::array<std::string_view, 5> kFilesLikeADisk = {"tmpfs", "ramfs", "overlay", "rootfs", "fuse"};

// Shares on another machine that libmount does not name as network file systems.
constexpr std::array<std::string_view, 7> kNetworkTypes = {
    "ceph", "coda", "lustre", "orangefs", "pvfs2", "beegfs", "davfs",
};

// FUSE file systems that reach other machines, by the name they mount under ("fuse.NAME"),
// where libmount does not know them.
constexpr std::array<std::string_view, 22> kNetworkFuse = {
    "rclone",     "s3fs",       "gvfsd-fuse",  "kio-fuse",  "smbnetfs",  "davfs2",
    "glusterfs",  "ceph-fuse",  "gcsfuse",     "goofys",    "blobfuse",  "blobfuse2",
    "httpfs2",    "onedriver",  "google-drive-ocamlfuse",   "afpfs",     "afpfs-ng",
    "juicefs",    "mfs",        "cvmfs2",      "seaweedfs", "mountpoint-s3",
};
// clang-format on

template <typename Container, typename Value>
bool Holds(const Container& c, const Value& v) {
    return std::find(std::begin(c), std::end(c), v) != std::end(c);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether a folder lies at or below a folder, compared by whole names.
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    if (!StartsWith(path, folder)) return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

struct TableFree {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
using Table = std::unique_ptr<libmnt_table, TableFree>;

// A table whose parser passes over the lines it cannot read.
Table NewTable() {
    Table table(mnt_new_table());
    if (table) mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
    return table;
}

std::vector<MountEntry> Entries(libmnt_table* table) {
    std::vector<MountEntry> out;
    if (!table) return out;
    const std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> iter(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);
    if (!iter) return out;
    libmnt_fs* fs = nullptr;
    const auto text = [](const char* value) { return value ? std::string(value) : std::string(); };
    while (mnt_table_next_fs(table, iter.get(), &fs) == 0) {
        MountEntry entry;
        entry.device = mnt_fs_get_devno(fs);
        entry.mountPoint = text(mnt_fs_get_target(fs));
        entry.type = text(mnt_fs_get_fstype(fs));
        entry.source = text(mnt_fs_get_source(fs));
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<MountEntry> ReadSystemTable() {
    const Table table = NewTable();
    if (!table || mnt_table_parse_file(table.get(), "/proc/self/mountinfo") != 0) return {};
    return Entries(table.get());
}

bool Skipped(const MountEntry& mount) { return IsVirtualMount(mount) || IsNetworkMount(mount); }

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    if (text.empty()) return {};
    std::string copy(text);
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(::fmemopen(copy.data(), copy.size(), "r"), std::fclose);
    const Table table = NewTable();
    if (!stream || !table || mnt_table_parse_stream(table.get(), stream.get(), "mountinfo") != 0) return {};
    return Entries(table.get());
}

bool IsVirtualMount(const MountEntry& mount) {
    // /dev is a devtmpfs, or a plain tmpfs where a container made it.
    if (mount.type == "tmpfs" && mount.mountPoint == "/dev") return true;
    return mnt_fstype_is_pseudofs(mount.type.c_str()) && !Holds(kFilesLikeADisk, mount.type);
}

bool IsNetworkMount(const MountEntry& mount) {
    if (mnt_fstype_is_netfs(mount.type.c_str()) || Holds(kNetworkTypes, mount.type)) return true;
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

MountTable::MountTable() : MountTable(ReadSystemTable()) { fromSystem_ = true; }

MountTable::MountTable(std::vector<MountEntry> entries) : entries_(std::move(entries)) {
    for (const MountEntry& mount : entries_) {
        known_.insert(mount.device);
        if (Skipped(mount)) {
            skippedPoints_.insert(mount.mountPoint);
            skippedDevices_.insert(mount.device);
        }
    }
}

bool MountTable::SkipsMountPoint(const std::string& hostFolder) const {
    return !skippedPoints_.empty() && skippedPoints_.count(hostFolder) != 0;
}

bool MountTable::Skips(dev_t device) const {
    if (skippedDevices_.count(device) != 0) return true;
    if (known_.count(device) != 0 || !fromSystem_) return false;
    // A device the table did not hold when the search began: a file system mounted since, or
    // one whose files carry a device number of their own (a btrfs subvolume). The table as it
    // is now says which.
    const std::vector<MountEntry> now = ReadSystemTable();
    return std::any_of(now.begin(), now.end(),
                       [&](const MountEntry& mount) { return mount.device == device && Skipped(mount); });
}

}  // namespace tolvane
