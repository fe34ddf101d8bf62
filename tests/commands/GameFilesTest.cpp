// Finding the game's files on the fixed drives of a real prefix folder, and the two
// commands built on it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "StoreInPrefix.h"
#include "game/GameFiles.h"

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;

namespace {

// Adds to StoreInPrefix helpers that lay out files, links and drives in the prefix, and a way to
// tell from the server file whether a command saved the record.
struct Game : StoreInPrefix {
    // Preset so that a test can tell whether a command wrote the status line.
    Game() { view.status = "before"; }

    // Files and folders below the prefix root: a path ending in "/" is a folder.
    void make(const std::vector<std::string>& entries) {
        for (const std::string& e : entries) {
            // A folder is made with all its parents; any other entry becomes a file holding the
            // two bytes "MZ".
            if (e.back() == '/') fs::create_directories(dir.root() / e);
            else WriteFile(dir.root() / e, "MZ");
        }
    }
    void link(const std::string& at, const fs::path& target) {
        fs::create_directories((dir.root() / at).parent_path());
        // A relative target is taken from the link's own folder, so "..", "." and "../../.." lead
        // back into the tree and make loops.
        fs::create_directory_symlink(target, dir.root() / at);
    }
    // Drives d: and on, with their types as Wine's registry names them ("" for none).
    void drives(const std::map<char, std::string>& types) {
        std::string body =
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
            "[Software\\\\Wine\\\\Drives] 1765584000\n";
        for (const auto& [letter, type] : types) {
            // Every listed letter becomes a drive, but only a non-empty type gets a value line
            // under Wine's Drives key.
            dir.addDrive(letter);
            if (!type.empty()) body += "\"" + std::string(1, letter) + ":\"=\"" + type + "\"\n";
        }
        // The whole registry file is replaced by this body.
        WriteFile(dir.systemReg(), body);
    }
    // Marks the record in memory only, so that the file shows whether a save came since.
    void markUnsaved() { store.record().CurrentServer.assign("unsaved mark"); }
    // The marker reaches the file only through a save made after markUnsaved, so true means some
    // command saved.
    bool savedSinceMark() { return ReadFile(dir.serverFile()).find("unsaved mark") != std::string::npos; }
};

// The path the record starts with; a test finds it still in StarcraftExe when nothing was stored
// over it.
const std::string kFactoryExe = "C:\\Program Files\\Starcraft\\starcraft.exe";

}  // namespace

// A stored path naming a file, in any letter case, is kept and nothing is saved; otherwise C: and
// then the fixed drives are searched, the hit or an empty string goes into the field and the
// record is saved.
TEST(ResolveStarcraftExe, SearchesOnlyWhenTheStoredPathNamesNoFile) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::map<char, std::string> drives;
        std::string stored;
        std::string expected;  // the field afterwards
        // Whether the server file was written after markUnsaved.
        bool saved;
    } cases[] = {
        {"factory path names the program in other letter case: used as it is",
         {"drive_c/PROGRAM FILES/StarCraft/STARCRAFT.EXE", "drive_c/Starcraft.exe"},
         {},
         kFactoryExe,
         kFactoryExe,
         false},
        {"stale path, copies on C: and D:: C: wins",
         {"drive_c/Games/Deep/Starcraft/Starcraft.exe", "drive_d/Starcraft.exe"},
         {{'d', ""}},
         kFactoryExe,
         "C:\\Games\\Deep\\Starcraft\\Starcraft.exe",
         true},
        {"empty path: searched", {"drive_c/SC/Starcraft.exe"}, {}, "", "C:\\SC\\Starcraft.exe", true},
        {"stored path names a folder: searched",
         {"drive_c/Program Files/Starcraft/starcraft.exe/", "drive_c/SC/Starcraft.exe"},
         {},
         kFactoryExe,
         "C:\\SC\\Starcraft.exe",
         true},
        {"a copy in a folder beats one in its subfolder",
         {"drive_c/SC/Sub/Starcraft.exe", "drive_c/SC/Starcraft.exe"},
         {},
         "",
         "C:\\SC\\Starcraft.exe",
         true},
        {"a folder named Starcraft.exe is no hit, but is searched",
         {"drive_c/SC/Starcraft.exe/", "drive_c/SC/Starcraft.exe/Inner/Starcraft.exe"},
         {},
         "",
         "C:\\SC\\Starcraft.exe\\Inner\\Starcraft.exe",
         true},
        {"upper-case name on disk: the path ends in the name as searched",
         {"drive_c/GAMES/STARCRAFT.EXE"},
         {},
         "",
         "C:\\GAMES\\Starcraft.exe",
         true},
        {"a hidden folder is not entered", {"drive_c/.hidden/Starcraft.exe"}, {}, "", "", true},
        {"removable, CD-ROM, network and RAM drives are skipped",
         {"drive_d/Starcraft.exe", "drive_e/Starcraft.exe", "drive_f/Starcraft.exe", "drive_g/Starcraft.exe",
          "drive_h/Starcraft.exe"},
         {{'d', "floppy"}, {'e', "cdrom"}, {'f', "network"}, {'g', "ramdisk"}, {'h', "hd"}},
         "",
         "H:\\Starcraft.exe",
         true},
        {"nothing found: stored empty and saved",
         {"drive_c/SC/Starcraft.ex/", "drive_c/SC/Starcraft.exe.bak"},
         {},
         kFactoryExe,
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.drives(c.drives);
        g.make(c.entries);
        // Assigned before the mark, so only a save by the command brings the marker into the file.
        g.store.record().StarcraftExe.assign(c.stored);
        g.markUnsaved();

        // The returned path and the field are both checked against the same expected value.
        const std::string got = g.commands.ResolveStoredPath(g.store.record().StarcraftExe, kStarcraftExeName).path;

        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(g.store.record().StarcraftExe.str(), c.expected);
        EXPECT_EQ(g.savedSinceMark(), c.saved);
    }
}

// Six sibling folders each hold the file one level down beside an empty folder, so the hit depends
// only on which sibling the search enters first.
TEST(FindFileInTree, TakesSubfoldersDepthFirstInListingOrder) {
    Game g;
    const fs::path top = g.dir.driveC() / "Top";
    for (const char* sub : {"One", "Two", "Three", "Four", "Five", "Six"}) {
        WriteFile(top / sub / "Deeper" / "Bncache.dat", "");
        fs::create_directories(top / sub / "Empty");
    }
    std::string first;
    // The first name the unsorted directory listing yields is the sibling a depth-first search in
    // listing order enters first.
    for (const fs::directory_entry& e : fs::directory_iterator(top)) {
        first = e.path().filename().string();
        break;
    }
    // The hit ends in the name as searched, BNCACHE.DAT, though the disk holds Bncache.dat; the
    // second argument is the Windows form of the folder searched.
    EXPECT_EQ(FindFileInTree("BNCACHE.DAT", "C:\\Top\\", top), "C:\\Top\\" + first + "\\Deeper\\BNCACHE.DAT");
}

TEST(FindFileInTree, FindsHiddenFilesButEntersNoHiddenFolder) {
    Game g;
    // A file whose name starts with a dot is found; a folder whose name starts with one is passed
    // over with everything below it.
    g.make({"drive_c/A/.cache.dat", "drive_c/A/.inner/found.dat"});
    const fs::path a = g.dir.driveC() / "A";
    EXPECT_EQ(FindFileInTree(".cache.dat", "C:\\A\\", a), "C:\\A\\.cache.dat");
    EXPECT_EQ(FindFileInTree("found.dat", "C:\\A\\", a), "");
}

TEST(FindFileInTree, SurvivesLinksAndNeverEntersThem) {
    Game g;
    const fs::path outside = tolvane::test::MakeTempDir("outside");
    WriteFile(outside / "Starcraft.exe", "MZ");
    // Links back to the folder, to itself and up out of drive_c would make the walk loop or leave
    // the tree if they were entered.
    g.link("drive_c/Loop/back", "..");
    g.link("drive_c/Loop/self", ".");
    g.link("drive_c/Loop/Deep/up", "../../..");
    g.link("drive_c/Elsewhere", outside);
    // Following /proc would reach cmdline files, and following dosdevices would reach the drives
    // again.
    g.link("drive_c/proc", "/proc");
    g.link("drive_c/dosdevices", "../dosdevices");
    fs::create_symlink(outside / "Starcraft.exe", g.dir.driveC() / "Loop" / "Deep" / "Bncache.dat");
    g.make({"drive_c/Loop/Deep/Further/"});

    // Starcraft.exe lies only behind the Elsewhere link, so an empty result shows that folder
    // links are not entered.
    EXPECT_EQ(FindFileOnFixedDrives(g.prefix, "Starcraft.exe"), "");
    EXPECT_EQ(FindFileOnFixedDrives(g.prefix, "cmdline"), "");
    // A link to a file is a file, as the game sees it.
    EXPECT_EQ(FindFileOnFixedDrives(g.prefix, "Bncache.dat"), "C:\\Loop\\Deep\\Bncache.dat");
    fs::remove_all(outside);
}

TEST(FindFileInTree, PassesOverFoldersItCannotRead) {
    Game g;
    g.make({"drive_c/Locked/Starcraft.exe", "drive_c/Blind/Starcraft.exe", "drive_c/Open/Deep/Starcraft.exe"});
    // The prefix root is opened to every user, so that only the modes set next decide what the
    // searching user cannot read.
    fs::permissions(g.dir.root(), fs::perms::all, fs::perm_options::add);
    // Root may read any folder: it searches as another user, whom the modes keep out of both.
    // Any other user is kept out by the modes for the folders' owner.
    const bool root = geteuid() == 0;
    // For the searching user, Locked can be neither entered nor listed.
    fs::permissions(g.dir.driveC() / "Locked", root ? fs::perms::owner_all : fs::perms::none,
                    fs::perm_options::replace);
    // Blind can be entered but not listed, so the file in it can never turn up in a listing.
    fs::permissions(g.dir.driveC() / "Blind",
                    root ? fs::perms::owner_all | fs::perms::others_exec : fs::perms::owner_exec,
                    fs::perm_options::replace);
    if (!root) {
        // Both closed folders are passed over and the search goes on to the copy two levels down
        // under Open.
        EXPECT_EQ(FindFileOnFixedDrives(g.prefix, "Starcraft.exe"), "C:\\Open\\Deep\\Starcraft.exe");
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first because a process that has dropped root can no longer change its
        // group; exit code 77 marks a switch that failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        // _exit hands the result back as the exit code without running the test framework's exit
        // handling in the child.
        _exit(FindFileOnFixedDrives(g.prefix, "Starcraft.exe") == "C:\\Open\\Deep\\Starcraft.exe" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Tells a failed switch of user apart from a failed search.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot take another user's rights here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FindFileOnFixedDrives, DoesNotWalkTheKernelsFileSystems) {
    // Drives linked straight to the kernel's file systems, as Wine's z: reaches them.
    struct Case {
        const char* mount;
        const char* name;  // a file in it
    } cases[] = {{"/proc", "version"}, {"/sys", "kernel/uevent_seqnum"}, {"/dev", "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount);
        Game g;
        g.drives({{'d', ""}});
        // Whatever addDrive put at d: is replaced by a folder link to the kernel file system.
        fs::remove(g.dir.root() / "dosdevices" / "d:");
        fs::create_directory_symlink(c.mount, g.dir.root() / "dosdevices" / "d:");
        const fs::path file = fs::path(c.mount) / c.name;
        // The file must exist, or an empty result would prove nothing.
        ASSERT_TRUE(fs::exists(file));
        // Only the bare name is searched for, such as "version" or "null"; an empty result shows
        // the drive's tree was not walked down to it.
        EXPECT_EQ(FindFileOnFixedDrives(g.prefix, file.filename().string()), "");
    }
}

TEST(PlayStarcraft, ClicksThenStartsTheResolvedProgram) {
    Game g;
    // The name on disk differs in letter case from the stored factory path, which is still used as
    // it stands.
    g.make({"drive_c/Program Files/Starcraft/StarCraft.exe"});

    g.commands.PlayStarcraft();
    // A second press starts the game again; nothing here tracks the first start.
    g.commands.PlayStarcraft();  // while it runs: started again

    EXPECT_EQ(g.view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::ButtonClick}));
    EXPECT_EQ(g.view.status, "before");
    ASSERT_EQ(g.started.size(), 2u);
    EXPECT_EQ(g.started[0].program, "wine");
    // Started as wine with the stored Windows path as its only argument.
    EXPECT_EQ(g.started[0].arguments, std::vector<std::string>{kFactoryExe});
}

TEST(PlayStarcraft, ReportsAMissingProgramAndRemembersTheEmptyPath) {
    Game g;
    // Nothing is laid out on the drives, so the stored path names no file and the search finds
    // none.
    g.markUnsaved();

    g.commands.PlayStarcraft();

    EXPECT_EQ(g.view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::Error}));
    EXPECT_EQ(g.view.status, "Starcraft.exe was not found");
    EXPECT_TRUE(g.store.record().StarcraftExe.empty());
    // The emptied path was saved, since the marker reached the file.
    EXPECT_TRUE(g.savedSinceMark());
    EXPECT_TRUE(g.started.empty());
}

// A path too long for the record is never stored: each start searches again, and finds the
// game where it is now.
TEST(PlayStarcraft, APathTooLongToRememberIsSearchedForAgain) {
    Game g;
    // The found path runs to 90 characters, "C:\" included, which the test expects the record not
    // to keep.
    const std::string folder = "Games0123456789/Blizzard0123456789/StarCraft0123456789/Broodwar0123456789";
    g.make({"drive_c/" + folder + "/Starcraft.exe"});
    g.markUnsaved();

    g.commands.PlayStarcraft();
    // Renaming the top folder between starts shows that the second start searched again instead of
    // reusing the first hit.
    fs::rename(g.dir.driveC() / "Games0123456789", g.dir.driveC() / "Games9876543210");
    g.commands.PlayStarcraft();

    ASSERT_EQ(g.started.size(), 2u);
    EXPECT_EQ(g.started[0].arguments.back(),
              "C:\\Games0123456789\\Blizzard0123456789\\StarCraft0123456789\\Broodwar0123456789\\Starcraft.exe");
    EXPECT_EQ(g.started[1].arguments.back(),
              "C:\\Games9876543210\\Blizzard0123456789\\StarCraft0123456789\\Broodwar0123456789\\Starcraft.exe");
    // The field keeps the factory path and nothing is saved, although that path names no file.
    EXPECT_EQ(g.store.record().StarcraftExe.str(), kFactoryExe);
    EXPECT_FALSE(g.savedSinceMark());
    EXPECT_EQ(g.view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::ButtonClick}));
}

TEST(DeleteCache, DeletesTheFileThenFindsItGone) {
    Game g;
    // Placed where the record's starting cache path points, in other letter case, so that path is
    // used without a search.
    const fs::path cache = g.dir.driveC() / "Program Files" / "Starcraft" / "BNCACHE.DAT";
    WriteFile(cache, "cache");
    g.markUnsaved();

    g.commands.DeleteCache();

    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(g.view.cues.empty());
    EXPECT_EQ(g.view.status, "before");
    // The field keeps its stored spelling, though the file deleted was BNCACHE.DAT.
    EXPECT_EQ(g.store.record().BnCacheFile.str(), "C:\\Program Files\\Starcraft\\bncache.dat");
    EXPECT_FALSE(g.savedSinceMark());

    // Now the stored path names nothing: the search finds no copy, the error cue sounds, the field
    // is emptied and the record saved.
    g.commands.DeleteCache();

    EXPECT_EQ(g.view.cues, std::vector<Cue>{Cue::Error});
    EXPECT_EQ(g.view.status, "Bncache.dat was not found");
    EXPECT_TRUE(g.store.record().BnCacheFile.empty());
    EXPECT_TRUE(g.savedSinceMark());
}

TEST(DeleteCache, DeletesTheCopyItFindsAndNeverAFolder) {
    Game g;
    // The stored path names a folder with a file inside; it is passed over, and the copy under
    // Games is found and deleted instead.
    g.make({"drive_c/Program Files/Starcraft/bncache.dat/", "drive_c/Program Files/Starcraft/bncache.dat/keep",
            "drive_c/Games/SC/Bncache.dat"});

    g.commands.DeleteCache();

    EXPECT_EQ(g.store.record().BnCacheFile.str(), "C:\\Games\\SC\\Bncache.dat");
    EXPECT_FALSE(fs::exists(g.dir.driveC() / "Games" / "SC" / "Bncache.dat"));
    EXPECT_TRUE(fs::exists(g.dir.driveC() / "Program Files" / "Starcraft" / "bncache.dat" / "keep"));
    EXPECT_TRUE(g.view.cues.empty());
}

TEST(DeleteCache, DeletesACopyFoundUnderAPathTooLongToRemember) {
    Game g;
    // Folder names long enough that the found path is not remembered.
    const std::string folder = "drive_c/Battle Net Caches Of Every Season/Ladder Season Seventeen/Kept Here/";
    g.make({folder + "Bncache.dat"});
    g.markUnsaved();

    g.commands.DeleteCache();

    EXPECT_FALSE(fs::exists(g.dir.root() / (folder + "Bncache.dat")));
    EXPECT_EQ(g.store.record().BnCacheFile.str(), "C:\\Program Files\\Starcraft\\bncache.dat");
    // The copy is deleted all the same; the field keeps the starting path, nothing is saved, and
    // the status line says why, with no error cue.
    EXPECT_FALSE(g.savedSinceMark());
    EXPECT_TRUE(g.view.cues.empty());
    EXPECT_EQ(g.view.status, "Bncache.dat path is too long to remember");
}

// The stored cache path may name anything (players share server files). Only a file named as
// the cache is (in any letter case) is deleted, and only a file or a link, never the program's
// own server file or the prefix's registry (by any name, or through a link), nor a pipe or a
// device. A path naming any other file counts as a missing cache file: the drives are searched
// for one, and none is found here.
TEST(DeleteCache, DeletesOnlyACacheFileNeverTheProgramsOwnNorThePlayers) {
    struct Case {
        const char* what;
        const char* stored;  // BnCacheFile
        std::function<void(Game&)> make;
        bool gone;      // whether the named entry is gone afterwards
        bool searched;  // whether it counted as missing
    } cases[] = {
        {"the server file", "C:\\WINDOWS\\TL.dat", [](Game&) {}, false, true},
        {"the server file in other letters", "c:\\windows\\tl.DAT", [](Game&) {}, false, true},
        {"a link to the server file", "C:\\cache.lnk",
         [](Game& g) { fs::create_symlink(g.dir.serverFile(), g.dir.driveC() / "cache.lnk"); }, false, true},
        {"a link by the cache's name to the server file", "C:\\bncache.dat",
         [](Game& g) { fs::create_symlink(g.dir.serverFile(), g.dir.driveC() / "bncache.dat"); }, false, false},
        {"the registry through drive Z", "Z:\\system.reg",
         [](Game& g) {
             WriteFile(g.dir.systemReg(), "WINE REGISTRY Version 2\n");
             // Drive Z is linked to the prefix root, so Z:\system.reg reaches the registry file
             // just written.
             fs::create_directory_symlink(g.dir.root(), g.dir.root() / "dosdevices" / "z:");
         },
         false, true},
        {"a document of the player's through drive Z", "Z:\\Documents\\thesis.odt",
         [](Game& g) {
             WriteFile(g.dir.root() / "Documents" / "thesis.odt", "four years of work");
             // Through the same link a Windows path reaches a file of the player's outside
             // drive_c.
             fs::create_directory_symlink(g.dir.root(), g.dir.root() / "dosdevices" / "z:");
         },
         false, true},
        {"a named pipe by the cache's name", "C:\\Bncache.dat",
         [](Game& g) { ASSERT_EQ(::mkfifo((g.dir.driveC() / "Bncache.dat").c_str(), 0600), 0); }, false, false},
        {"a device by the cache's name", "C:\\BNCACHE.DAT",
         [](Game& g) { fs::create_symlink("/dev/null", g.dir.driveC() / "BNCACHE.DAT"); }, true,
         false},  // the link goes, the device stays
        {"a link by the cache's name to a cache file", "C:\\bncache.dat",
         [](Game& g) {
             WriteFile(g.dir.driveC() / "real.dat", "cache");
             // A link by the cache's name to a real file: the link itself is the entry expected to
             // go.
             fs::create_symlink(g.dir.driveC() / "real.dat", g.dir.driveC() / "bncache.dat");
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        c.make(g);
        g.store.record().BnCacheFile.assign(c.stored);
        // Saved so that the server file on disk holds the stored path when the command runs.
        g.store.SaveServerFile();
        // The host path the stored Windows path maps to, looked at before and after the call.
        const std::optional<fs::path> host = g.prefix.resolve(c.stored);
        ASSERT_TRUE(host);
        // symlink_status looks at the entry itself, so a link counts as present even when it leads
        // to a device.
        const bool wasThere = fs::exists(fs::symlink_status(*host));

        g.commands.DeleteCache();

        // The entry is gone only where the case expects it or it was never there; for the link to
        // /dev/null the link goes, and the next check shows the device stays.
        EXPECT_EQ(!fs::exists(fs::symlink_status(*host)), c.gone || !wasThere);
        EXPECT_TRUE(fs::exists("/dev/null"));
        // Whatever the stored path named, the program's own server file survives.
        EXPECT_TRUE(fs::exists(g.dir.serverFile()));
        // A path that names anything but a cache file ends as a missing cache does: error cue,
        // not-found status, emptied field. Otherwise nothing is reported and the field keeps the
        // stored path.
        if (c.searched) {
            EXPECT_EQ(g.view.cues, std::vector<Cue>{Cue::Error});
            EXPECT_EQ(g.view.status, "Bncache.dat was not found");
            EXPECT_TRUE(g.store.record().BnCacheFile.empty());
        } else {
            EXPECT_TRUE(g.view.cues.empty());
            EXPECT_EQ(g.view.status, "before");
            EXPECT_EQ(g.store.record().BnCacheFile.str(), c.stored);
        }
    }
}
