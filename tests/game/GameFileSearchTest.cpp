// The search of the drives: the first hit of the depth-first walk however many folders are
// read at once, and which mounted file systems it enters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TempPrefix.h"
#include "TestShare.h"
#include "game/FileSystems.h"
#include "game/GameFiles.h"

namespace fs = std::filesystem;
using namespace tolvane;
using tolvane::test::TempPrefix;
using tolvane::test::TestShare;
using tolvane::test::WriteFile;

namespace {

// Lengths must match before the per-character compare, so "STARCRAFT.EXE" matches "Starcraft.exe"
// while "Starcraft.ex" does not; each char goes through unsigned char first because std::tolower
// of a negative char is undefined.
bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The walk written as plainly as it is described, one folder at a time, for comparison: the
// host path of the first file called name (any letter case) and its Windows path.
bool WalkInOrder(const fs::path& host, const std::string& windows, const std::string& name, fs::path& hostHit,
                 std::string& windowsHit) {
    // All entries are read before either loop so that both loops see one list in one order: every
    // file of this folder is tried before any subfolder is entered.
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error_code overloads throw nothing; an unreadable folder stops the listing with whatever
    // was read so far.
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    // exists and is_directory follow links, so a link to a file counts as a hit, a dangling link
    // does not, and a folder named like the file is passed over.
    for (const fs::directory_entry& e : entries)
        if (SameLetters(e.path().filename().string(), name) && fs::exists(e.path(), ec) &&
            !fs::is_directory(e.path(), ec)) {
            hostHit = e.path();
            // The Windows path takes the searched name, not the spelling on disk: a hit on
            // STARCRAFT.EXE under Games gives C:\Games\Starcraft.exe.
            windowsHit = windows + name;
            return true;
        }
    for (const fs::directory_entry& e : entries) {
        const std::string sub = e.path().filename().string();
        // Dot-named folders and links to folders are never entered, which also keeps a linked loop
        // from recursing for ever; a name from directory iteration is never empty, so sub[0]
        // exists.
        if (sub[0] == '.' || e.is_symlink(ec) || !e.is_directory(ec)) continue;
        // The first hit anywhere in a subfolder ends the whole walk, and later siblings are not
        // read.
        if (WalkInOrder(e.path(), windows + sub + "\\", name, hostHit, windowsHit)) return true;
    }
    return false;
}

// A tree of about 1,500 folders with copies of the file under many letter cases, in folders,
// in hidden folders, behind links, and folders bearing the file's name.
void BuildTree(const fs::path& root, unsigned seed) {
    // A fixed seed builds the same tree on every run, so a failing tree can be built again.
    std::mt19937 random(seed);
    const char* const copies[] = {"Starcraft.exe", "STARCRAFT.EXE", "starcraft.exe", "StarCraft.Exe"};
    const char* const others[] = {"readme.txt", "Starcraft.ex", "Starcraft.exe.bak", "data.mpq"};
    std::vector<fs::path> folders{root};
    // Folders are appended while the list is walked, so the tree grows breadth first; the bound is
    // checked only per parent, so the count can pass 1,500 by up to five.
    for (std::size_t i = 0; i < folders.size() && folders.size() < 1500; ++i) {
        const int subfolders = static_cast<int>(random() % 6);
        for (int s = 0; s < subfolders; ++s) {
            // Kind 0 (one time in 40) makes a hidden folder and kind 1 a folder bearing the file's
            // name; all others get a numbered name, whose repeats are skipped below.
            const unsigned kind = random() % 40;
            std::string name = kind == 0   ? ".hidden" + std::to_string(s)
                               : kind == 1 ? copies[random() % 4]  // a folder, not a hit
                                           : "Folder" + std::to_string(random() % 1000);
            const fs::path sub = folders[i] / name;
            if (fs::exists(sub)) continue;
            fs::create_directory(sub);
            folders.push_back(sub);
        }
        // Zero to two decoys per folder, some one letter short of the name or with a suffix after
        // it.
        for (int f = static_cast<int>(random() % 3); f > 0; --f) WriteFile(folders[i] / others[random() % 4], "");
    }
    // Forty tries, with a taken path skipped, so there can be fewer than forty copies; tries 9,
    // 19, 29 and 39 make links, which resolve once readme.txt is written below.
    for (int c = 0; c < 40; ++c) {
        const fs::path at = folders[random() % folders.size()] / copies[random() % 4];
        if (fs::exists(at)) continue;
        if (c % 10 == 9) fs::create_symlink(root / "readme.txt", at);  // a link to a file is a file
        else WriteFile(at, "MZ");
    }
    // Written last so that every link made above points at an existing file and counts as a hit.
    WriteFile(root / "readme.txt", "");
}

TEST(FindFileInTree, GivesTheFirstHitOfTheWalkInOrder) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("tree " + std::to_string(seed));
        TempPrefix dir;
        const fs::path top = dir.driveC() / "Games";
        fs::create_directory(top);
        BuildTree(top, seed);
        // Take the hits away one by one: each time the next one in the walk's order is found.
        int found = 0;
        while (true) {
            fs::path hostHit;
            std::string expected;
            WalkInOrder(top, "C:\\Games\\", "Starcraft.exe", hostHit, expected);
            ASSERT_EQ(FindFileInTree("Starcraft.exe", "C:\\Games\\", top), expected) << "after " << found << " hits";
            if (expected.empty()) break;
            // For a link only the link is removed, and the readme it points to stays for the other
            // links.
            fs::remove(hostHit);
            ++found;
        }
        // More than three removals show the tree really held several hits in reachable places.
        EXPECT_GT(found, 3);
    }
}

// ---- which file systems are entered ----

struct MountCase {
    const char* what;
    const char* line;  // as /proc/self/mountinfo writes it
    bool entered;
};

// Lets gtest print a case by its name instead of the struct's bytes.
void PrintTo(const MountCase& c, std::ostream* os) { *os << c.what; }

class MountKinds : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountKinds, AreEnteredOnlyWhenLocal) {
    const std::vector<MountEntry> entries = ParseMountInfo(GetParam().line);
    ASSERT_EQ(entries.size(), 1u);
    const MountEntry& mount = entries[0];
    // The two classifiers and MountTable must agree: a mount is entered exactly when it is neither
    // network nor virtual. Tmpfs on /tmp is entered but tmpfs on /dev is not, so the mount point
    // counts as well as the type.
    EXPECT_EQ(!(IsNetworkMount(mount) || IsVirtualMount(mount)), GetParam().entered);
    EXPECT_EQ(MountTable(entries).SkipsMountPoint(mount.mountPoint), !GetParam().entered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MountKinds,
    ::testing::Values(
        MountCase{"Ext4Disk", "29 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", true},
        MountCase{"BtrfsHome", "41 29 0:35 /@home /home rw shared:20 - btrfs /dev/nvme0n1p2 rw,ssd", true},
        MountCase{"XfsData", "42 29 8:17 / /srv/data rw - xfs /dev/sdb1 rw", true},
        MountCase{"VfatStick", "43 29 8:33 / /media/player/STICK rw - vfat /dev/sdc1 rw", true},
        MountCase{"NtfsThroughFuse", "44 29 0:50 / /mnt/windows rw - fuseblk /dev/sda3 rw,user_id=0", true},
        MountCase{"Tmpfs", "45 29 0:51 / /tmp rw - tmpfs tmpfs rw", true},
        MountCase{"ContainerRootOverlay", "60 59 0:60 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u", true},
        MountCase{"SquashfsSnap", "61 29 7:3 / /snap/game/12 ro - squashfs /dev/loop3 ro", true},
        MountCase{"Nfs", "46 29 0:52 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.2", false},
        MountCase{"Smb", "47 29 0:53 / /mnt/share rw - cifs //server/games rw,vers=3.1.1", false},
        MountCase{"Sshfs", "48 29 0:54 / /home/player/remote rw - fuse.sshfs player@host:/ rw", false},
        MountCase{"FuseOfHostAndPath", "49 29 0:55 / /mnt/far rw - fuse.mirrorfs host:/data rw", false},
        MountCase{"DesktopNetworkPlaces", "50 29 0:56 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw", false},
        MountCase{"DesktopPortal", "51 29 0:57 / /run/user/1000/doc rw - fuse.portal portal rw", false},
        MountCase{"MountPointWithABlank", "52 29 0:58 / /mnt/my\\040share rw - cifs //server/a rw", false},
        MountCase{"Proc", "53 29 0:5 / /proc rw - proc proc rw", false},
        MountCase{"DevAsTmpfs", "54 29 0:6 / /dev rw - tmpfs tmpfs rw", false},
        MountCase{"Devtmpfs", "55 29 0:7 / /dev rw - devtmpfs udev rw", false},
        MountCase{"Cgroup2", "62 29 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", false},
        MountCase{"Autofs", "63 29 0:41 / /net rw - autofs systemd-1 rw,fd=29", false},
        MountCase{"Ceph", "64 29 0:62 / /mnt/ceph rw - ceph 10.0.0.1:6789:/ rw,name=admin", false}),
    [](const ::testing::TestParamInfo<MountCase>& info) { return std::string(info.param.what); });

TEST(ParseMountInfo, ReadsOptionalFieldsEscapesAndPassesOverNoise) {
    // Only the first line must survive: it has two optional fields before the dash and octal
    // escapes (\040 a blank, \134 a backslash) in its mount point; the second line is not a mount
    // line, and the third has an unreadable device number.
    const std::vector<MountEntry> entries = ParseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b\\134c rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue\n"
        "not a mount line\n"
        "37 35 x:y / /bad rw - ext4 /dev/sda rw\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mountPoint, "/mnt/a b\\c");
    EXPECT_EQ(entries[0].type, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[0].device, makedev(98, 0));
}

// Runs body in a child with a mount namespace of its own, so that its mounts vanish with it.
// The child answers with a text: empty when all went well, else what went wrong. Skips the
// test, saying why, where no mount namespace can be had.
void InOwnMountNamespace(const std::function<std::string()>& body) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Failures are passed back as text because gtest assertions made in the child would never
    // reach the parent's results.
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        // Making / recursively private keeps the child's mounts from propagating into the
        // namespace the tests run in.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            answer = "skip: no mount namespace here (it needs CAP_SYS_ADMIN)";
        else answer = body();
        const ssize_t written = ::write(pipeFds[1], answer.data(), answer.size());
        // _exit skips the destructors and atexit handlers the child shares with the test process;
        // a short write makes the status non-zero.
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // An answer starting with "skip: " skips the test with the text after the prefix as the
    // reason.
    if (answer.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer.substr(6);
    EXPECT_EQ(answer, "");
}

// An empty string means the values match; otherwise it is a message naming what differed.
std::string Expect(const std::string& got, const std::string& expected, const char* what) {
    return got == expected ? std::string() : std::string(what) + ": got \"" + got + "\", expected \"" + expected + "\"";
}

TEST(FindFileOnFixedDrives, DoesNotWalkTheKernelsFileSystemsMountedInsideADrive) {
    TempPrefix dir;
    // The mount points must exist before the child bind-mounts the host's /proc, /sys and /dev
    // onto them.
    for (const char* m : {"proc", "sys", "dev"}) fs::create_directories(dir.driveC() / "host" / m);
    WriteFile(dir.driveC() / "host" / "data" / "version", "");
    const platform::Prefix prefix(dir.root());
    InOwnMountNamespace([&]() -> std::string {
        for (const char* m : {"proc", "sys", "dev"}) {
            const fs::path at = dir.driveC() / "host" / m;
            if (mount((std::string("/") + m).c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                return "skip: cannot bind-mount the kernel's file systems here";
        }
        std::string wrong = Expect(FindFileOnFixedDrives(prefix, "version"), "C:\\host\\data\\version", "version");
        // The files looked for lie inside those kernel file systems, so finding none shows they
        // were not walked; only the first mismatch is kept.
        for (const char* name : {"null", "uevent", "cmdline"})
            if (wrong.empty()) wrong = Expect(FindFileOnFixedDrives(prefix, name), "", name);
        return wrong;
    });
}

TEST(FindFileOnFixedDrives, EntersALocalDiskMountedInsideADrive) {
    TempPrefix dir;
    const fs::path at = dir.driveC() / "Games";
    fs::create_directories(at);
    const platform::Prefix prefix(dir.root());
    InOwnMountNamespace([&]() -> std::string {
        // The file is written after the mount so that it lies on the tmpfs and vanishes with the
        // namespace.
        if (mount("tolvane-test", at.c_str(), "tmpfs", 0, "size=1m") != 0) return "skip: cannot mount a tmpfs here";
        WriteFile(at / "Deep" / "Starcraft.exe", "MZ");
        return Expect(FindFileOnFixedDrives(prefix, "Starcraft.exe"), "C:\\Games\\Deep\\Starcraft.exe", "tmpfs");
    });
}

struct ShareCase {
    const char* what;
    const char* source;
    const char* subtype;
    bool underRunUser;  // mounted where the desktop mounts its places
    bool entered;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.what; }

class SharesInsideADrive : public ::testing::TestWithParam<ShareCase> {};

// A real FUSE mount inside the drive holding the file: a network share is neither found nor
// even looked into; a local disk's FUSE driver is walked.
TEST_P(SharesInsideADrive, AreWalkedOnlyWhenLocal) {
    const std::string unavailable = TestShare::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const ShareCase& c = GetParam();
    TempPrefix dir;
    const platform::Prefix prefix(dir.root());
    InOwnMountNamespace([&]() -> std::string {
        fs::path at = dir.driveC() / "Mounted";
        std::string expected = c.entered ? "C:\\Mounted\\Starcraft.exe" : "";
        if (c.underRunUser) {
            // A /run of this namespace's own, reached from drive d:.
            if (mount("tolvane-test", "/run", "tmpfs", 0, "size=1m") != 0) return "skip: cannot mount over /run here";
            at = "/run/user/1000/doc";
            fs::remove(dir.root() / "dosdevices" / "c:");
            fs::create_directory_symlink("/run", dir.root() / "dosdevices" / "c:");
            expected = c.entered ? "C:\\user\\1000\\doc\\Starcraft.exe" : "";
        }
        fs::create_directories(at);
        // The share offers Starcraft.exe and mounts with the case's source and subtype, which are
        // what the search classifies.
        TestShare share(at, {0, {"Starcraft.exe"}, c.source, c.subtype});
        if (!share.mounted()) return "the share did not mount";
        std::string wrong = Expect(FindFileOnFixedDrives(prefix, "Starcraft.exe"), expected, c.what);
        // For a share that must not be entered, any request it received means the walk looked into
        // it, even if nothing was returned; the first request is reported.
        if (wrong.empty() && !c.entered && !share.Requests().empty())
            wrong = "the share was looked into: " + share.Requests().front();
        return wrong;
    });
}

INSTANTIATE_TEST_SUITE_P(Fuse, SharesInsideADrive,
                         ::testing::Values(ShareCase{"Sshfs", "player@fileserver:/games", "sshfs", false, false},
                                           ShareCase{"SmbThroughFuse", "//fileserver/games", "smbnetfs", false, false},
                                           ShareCase{"AnyDriverOfHostAndPath", "fileserver:/games", "mirrorfs", false,
                                                     false},
                                           ShareCase{"DesktopMountUnderRunUser", "portal", "portal", true, false},
                                           ShareCase{"NtfsDiskThroughFuse", "/dev/sdb1", "ntfs-3g", false, true}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.what); });

}  // namespace
