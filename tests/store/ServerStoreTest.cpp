/*
 * Checks the server file through ServerStore: the byte layout of the factory table, reading back,
 * clipping of values, and the states the store can be in (unbound, protected, bound after a failed
 * save). FakeFileOps fails one chosen step of a save or a read. This shows that each failure
 * leaves the file on disk as it was, keeps the change in memory, and lets a later save or start
 * write the table. Field offsets are worked out from a 2403-byte record: two 81-byte path fields,
 * then eleven 21-byte name fields, then ten 201-byte address fields.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeFileOps.h"
#include "FakeView.h"
#include "SmallDisk.h"
#include "TempPrefix.h"
#include "store/FactoryDefaults.h"
#include "store/ServerStore.h"

namespace fs = std::filesystem;
using namespace tolvane;
using tolvane::test::ReadFile;
using tolvane::test::TempPrefix;
using tolvane::test::WriteFile;

namespace {

// The Windows form of the path, the one the error message names, not the host path the store
// writes to.
constexpr const char* kWindowsPath = "C:\\WINDOWS\\TL.dat";

// The string of `width` characters at `offset` of a file image: length byte, then text.
std::string FieldAt(const std::string& image, std::size_t offset) {
    // Reads the length byte, then that many characters after it. For a length byte of 10 at offset
    // 162, this returns bytes 163 to 172.
    return image.substr(offset + 1, static_cast<unsigned char>(image[offset]));
}

// Every byte after a string's length up to the end of its field.
std::string TailAt(const std::string& image, std::size_t offset, std::size_t width) {
    // Read as unsigned, so a length byte above 127 counts as a large length and not a negative
    // one.
    const auto n = static_cast<unsigned char>(image[offset]);
    // The padding left in a field of `width` characters. A 10-character name in a 20-wide field
    // leaves 10 bytes, starting 11 bytes after the offset.
    return image.substr(offset + 1 + n, width - n);
}

}  // namespace

TEST(ServerStore, FirstStartCreatesTheFactoryTable) {
    TempPrefix prefix;
    ServerStore store(prefix.serverFile(), kWindowsPath);
    store.OpenServerFile();

    const std::string image = ReadFile(prefix.serverFile());
    // 81 + 81 + 11 × 21 + 10 × 201 = 2403.
    ASSERT_EQ(image.size(), 2403u);

    struct Field {
        std::size_t offset, width;
        std::string value;
    };
    // Offset 162 is CurrentServer, and ServerName[k-1] sits at 162 + 21k. ServerIP[k-1] sits at
    // 192 + 201k, so slot 1's address starts at 393, right where the name fields end.
    std::vector<Field> fields = {
        {0, 80, defaults::kStarcraftExe},
        {81, 80, defaults::kBnCacheFile},
        {162, 20, "Battle.net"},
        {162 + 21 * 1, 20, "Battle.net"},
        {162 + 21 * 2, 20, "Kelmfest -GX-"},
        {162 + 21 * 3, 20, "Vexmoor"},
        {192 + 201 * 1, 200, defaults::kBattleNetAddress},
        {192 + 201 * 2, 200, defaults::kLeagueServerAddress},
        {192 + 201 * 3, 200, defaults::kThirdServerAddress},
    };
    // Slots 4 to 10 must be empty, with zero length bytes and all-zero padding.
    for (int k = 4; k <= 10; ++k) {
        fields.push_back({162 + 21 * static_cast<std::size_t>(k), 20, ""});
        fields.push_back({192 + 201 * static_cast<std::size_t>(k), 200, ""});
    }
    for (const auto& f : fields) {
        EXPECT_EQ(FieldAt(image, f.offset), f.value) << "at offset " << f.offset;
        // Zero padding after each value means the table is written as one whole zero-filled
        // record.
        EXPECT_EQ(TailAt(image, f.offset, f.width), std::string(f.width - f.value.size(), '\0'))
            << "at offset " << f.offset;
    }
    // These lengths hold the defaults to known sizes, so a change to them shows up here and not as
    // an odd offset failure above.
    EXPECT_EQ(std::string(defaults::kStarcraftExe).size(), 40u);
    EXPECT_EQ(std::string(defaults::kBnCacheFile).size(), 38u);
    EXPECT_EQ(std::string(defaults::kBattleNetAddress).size(), 134u);
}

TEST(ServerStore, SavedRecordReadsBackTheSame) {
    TempPrefix prefix;
    {
        ServerStore store(prefix.serverFile(), kWindowsPath);
        store.OpenServerFile();
        // The bytes above 0x7F must come back exactly, so no text conversion happens on the way to
        // disk or back.
        store.record().ServerName[3].assign("Caf\xE9 \xB7 Server");
        store.record().ServerIP[3].assign("203.0.113.9");
        store.record().CurrentServer.assign("Caf\xE9 \xB7 Server");
        store.SaveServerFile();
        store.CloseServerFile();
    }
    ServerStore again(prefix.serverFile(), kWindowsPath);
    again.OpenServerFile();
    EXPECT_EQ(again.record().ServerName[3].str(), "Caf\xE9 \xB7 Server");
    EXPECT_EQ(again.record().ServerIP[3].str(), "203.0.113.9");
    EXPECT_EQ(again.record().CurrentServer.str(), "Caf\xE9 \xB7 Server");
    // Slot 2's default is still there after reopening, so the save wrote the whole record and not
    // just the changed slot.
    EXPECT_EQ(again.record().ServerName[1].str(), "Kelmfest -GX-");
}

TEST(ServerStore, ResetEmptiesSlotsFourToTenButLeavesTheirBytes) {
    TempPrefix prefix;
    ServerStore store(prefix.serverFile(), kWindowsPath);
    store.OpenServerFile();
    // Index 3 onward is slot 4 to slot 10.
    for (int k = 3; k < kSlots; ++k) {
        store.record().ServerName[k].assign("Old server");
        store.record().ServerIP[k].assign("192.0.2.1");
    }
    store.record().StarcraftExe.assign("D:\\Games\\Starcraft.exe");
    store.SaveServerFile();
    // Called straight after a save, with no confirmation, because ServerStore itself does not ask.
    store.WriteDefaultServers();

    ServerStore again(prefix.serverFile(), kWindowsPath);
    again.OpenServerFile();
    // The reset restores the StarCraft path as well, not only the server slots.
    EXPECT_EQ(again.record().StarcraftExe.str(), defaults::kStarcraftExe);
    for (int k = 3; k < kSlots; ++k) {
        EXPECT_TRUE(again.record().ServerName[k].empty());
        EXPECT_TRUE(again.record().ServerIP[k].empty());
    }
    const std::string image = ReadFile(prefix.serverFile());
    // Offset 247 is the first text byte of ServerName[3]. The old name is still there, because the
    // reset only zeroes the length byte.
    EXPECT_EQ(image.substr(162 + 21 * 4 + 1, 10), "Old server");
}

TEST(ServerStore, ValuesAreCutNeverRefused) {
    NameString name;
    name.assign("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    // Values too long are clipped to 20 characters, never refused.
    EXPECT_EQ(name.str(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(name.length, 20);
    // A damaged length byte reads as the field's maximum.
    name.length = 250;
    EXPECT_EQ(name.str().size(), 20u);
    PathString path;
    path.assign(std::string(120, 'p'));
    EXPECT_EQ(path.str(), std::string(80, 'p'));
}

TEST(ServerStore, CloseTwiceOrBeforeOpeningDoesNothing) {
    TempPrefix prefix;
    ServerStore store(prefix.serverFile(), kWindowsPath);
    store.CloseServerFile();
    // Nothing was opened, so the store has no file to write and creates none.
    store.SaveServerFile();  // unbound: nothing is written
    EXPECT_FALSE(fs::exists(prefix.serverFile()));
    store.OpenServerFile();
    store.CloseServerFile();
    // A second close must do nothing.
    store.CloseServerFile();
    // A save after closing writes and opens the file again.
    store.record().ServerName[3].assign("Late");
    store.record().ServerIP[3].assign("192.0.2.7");
    // A save after a close binds the file again and writes it.
    store.SaveServerFile();
    EXPECT_NE(ReadFile(prefix.serverFile()).find("Late"), std::string::npos);
}

TEST(ServerStore, MissingFileThatCannotBeCreated) {
    TempPrefix prefix;
    fs::remove_all(prefix.driveC() / "windows");
    ServerStore store(prefix.serverFile(), kWindowsPath);
    try {
        store.OpenServerFile();
        FAIL() << "expected an error";
    } catch (const StoreError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file C:\\WINDOWS\\TL.dat");
    }
    // After the error the record stays all zero, with no defaults filled in.
    EXPECT_TRUE(store.record().ServerName[0].empty());
    fs::create_directories(prefix.driveC() / "windows");
    // Restoring the folder does not rebind the store: a failed start leaves it unbound until it is
    // opened again.
    store.SaveServerFile();
    EXPECT_FALSE(fs::exists(prefix.serverFile()));
}

namespace {

// Each way a save can fail after its temporary file was made.
using Step = test::FakeFileOps::Step;
// Write and ShortWrite are two ways of running out of room, Flush a failed sync, and Rename the
// step that would replace the file.
constexpr Step kWriteFailures[] = {Step::Write, Step::ShortWrite, Step::Flush, Step::Rename};

// What the save says of each (the fake fails them with ENOSPC, ENOSPC, EIO and EXDEV).
SaveFailure FailureTold(Step step) {
    // Only a lack of room is reported as a full disk. Any other failure is reported as Other.
    return step == Step::Write || step == Step::ShortWrite ? SaveFailure::DiskFull : SaveFailure::Other;
}

}  // namespace

TEST(ServerStore, InterruptedSaveLeavesTheOldRecordWhole) {
    for (Step step : kWriteFailures) {
        SCOPED_TRACE(static_cast<int>(step));
        TempPrefix prefix;
        test::FakeFileOps ops;
        ServerStore store(prefix.serverFile(), kWindowsPath, ops);
        store.OpenServerFile();
        const std::string before = ReadFile(prefix.serverFile());

        ops.fail = step;
        store.record().ServerName[3].assign("New one");
        store.record().ServerIP[3].assign("192.0.2.99");
        EXPECT_EQ(store.SaveServerFile(), FailureTold(step));
        // The saved file is replaced only by a rename at the end, so a failure at any earlier step
        // leaves the old bytes whole.
        EXPECT_EQ(ReadFile(prefix.serverFile()), before);
        // No temporary file is left behind, and the change waits in memory for the next save.
        EXPECT_EQ(std::distance(fs::directory_iterator(prefix.serverFile().parent_path()), fs::directory_iterator()),
                  1);
        EXPECT_EQ(store.record().ServerName[3].str(), "New one");

        ops.fail = Step::None;
        EXPECT_EQ(store.SaveServerFile(), SaveFailure::None);
        const std::string after = ReadFile(prefix.serverFile());
        ASSERT_EQ(after.size(), 2403u);
        // The retry writes the record's memory image byte for byte.
        EXPECT_EQ(after, std::string(reinterpret_cast<const char*>(&store.record()), kRecordSize));
    }
}

TEST(ServerStore, UnreadableFileIsNeverWrittenOverUnasked) {
    // The file exists but cannot be opened or read. Writing defaults over it would lose whatever
    // it holds.
    for (Step step : {Step::OpenExisting, Step::Read}) {
        SCOPED_TRACE(static_cast<int>(step));
        TempPrefix prefix;
        const std::string precious(2403, '\x07');
        WriteFile(prefix.serverFile(), precious);

        test::FakeFileOps ops;
        ops.fail = step;
        ServerStore store(prefix.serverFile(), kWindowsPath, ops);
        store.OpenServerFile();
        // A protected store starts with an empty record, not the factory table, so nothing
        // suggests the real file was read.
        EXPECT_TRUE(store.IsProtected());
        EXPECT_TRUE(store.record().ServerName[0].empty());
        ops.fail = Step::None;

        store.record().CurrentServer.assign("anything");
        // Held back on purpose: not a failure to tell.
        EXPECT_EQ(store.SaveServerFile(), SaveFailure::None);
        // The file's bytes are unchanged even though the save reported no failure.
        EXPECT_EQ(ReadFile(prefix.serverFile()), precious);

        // The user's confirmed reset may replace it.
        store.AllowOverwrite();
        store.WriteDefaultServers();
        ServerStore again(prefix.serverFile(), kWindowsPath);
        again.OpenServerFile();
        EXPECT_EQ(again.record().ServerName[1].str(), "Kelmfest -GX-");
    }
}

TEST(ServerStore, FirstStartWhoseSaveFailsLeavesNoFileAndTheNextStartWritesTheTable) {
    for (Step step : kWriteFailures) {
        SCOPED_TRACE(static_cast<int>(step));
        TempPrefix prefix;
        test::FakeFileOps ops;
        ops.fail = step;
        {
            // Not the missing-file error: the file could be made, only not written (a full disk).
            ServerStore store(prefix.serverFile(), kWindowsPath, ops);
            // A save that fails after the file could be made does not throw. Only a missing folder
            // gives the "Cannot create" error.
            EXPECT_NO_THROW(store.OpenServerFile());
            EXPECT_EQ(store.record().ServerName[1].str(), defaults::kLeagueServerName);
            // No half-written TL.dat and no temporary file are left.
            EXPECT_TRUE(fs::is_empty(prefix.serverFile().parent_path()));
        }
        ServerStore next(prefix.serverFile(), kWindowsPath);
        next.OpenServerFile();
        // The next start creates the table as if this were the first run.
        EXPECT_EQ(ReadFile(prefix.serverFile()),
                  std::string(reinterpret_cast<const char*>(&next.record()), kRecordSize));
        EXPECT_EQ(next.record().ServerName[2].str(), defaults::kThirdServerName);
    }
}

TEST(ServerStore, FirstStartOnARealFullDisk) {
    // A real file system of 256 KiB. It needs a mount, so the test is skipped where none can be
    // made.
    test::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const fs::path file = disk.root() / "windows" / "TL.dat";
    fs::create_directories(file.parent_path());
    disk.Fill();
    ServerStore store(file, kWindowsPath);
    // The disk is full, so the factory table stays in memory only.
    store.OpenServerFile();
    EXPECT_TRUE(fs::is_empty(file.parent_path()));

    // Room again: the table held in memory lands with the next save of this run, or else
    // with the next start.
    disk.Free();
    ServerStore next(file, kWindowsPath);
    next.OpenServerFile();
    ASSERT_EQ(fs::file_size(file), kRecordSize);
    EXPECT_EQ(next.record().CurrentServer.str(), defaults::kBattleNetName);
    // The file is removed so that the old store's save below has to create it again on its own.
    fs::remove(file);
    store.record().ServerName[3].assign("Added while full");
    store.record().ServerIP[3].assign("192.0.2.33");
    store.SaveServerFile();
    ServerStore third(file, kWindowsPath);
    third.OpenServerFile();
    // The old store still holds the factory slots from its own start, and its save writes them
    // along with the added server.
    EXPECT_EQ(third.record().ServerName[1].str(), defaults::kLeagueServerName);
    EXPECT_EQ(third.record().ServerName[3].str(), "Added while full");
}

TEST(ServerStore, StartRemovesOnlyTheLeftoversOfInterruptedSaves) {
    TempPrefix prefix;
    const fs::path windows = prefix.serverFile().parent_path();
    WriteFile(prefix.serverFile(), std::string(kRecordSize, '\0'));
    // Left by saves that were killed.
    const std::vector<std::string> leftovers = {".TL.dat.tolvane-a1B2c3", ".TL.dat.tolvane-ZZZZZZ"};
    // Not ours, or not of this file, or not files.
    const std::vector<std::string> others = {"TL.dat.backup",          "TL.dat.a1B2c3",
                                             ".TL.dat.tolvane-a1B2c",  ".TL.dat.tolvane-a1B2c3d",
                                             ".TL.dat.tolvane-a1-2c3", ".win.ini.tolvane-a1B2c3",
                                             ".TL.dat.tolvane-folder"};
    for (const auto& name : leftovers) WriteFile(windows / name, "half a record");
    for (const auto& name : others) WriteFile(windows / name, "someone else's");
    // Replaced by a folder of the same name, so a name that fits the pattern is kept when the
    // entry is not a regular file.
    fs::remove(windows / ".TL.dat.tolvane-folder");
    fs::create_directory(windows / ".TL.dat.tolvane-folder");
    // The names fit the pattern, but a link and a pipe are not regular files and must be left
    // alone.
    fs::create_symlink("TL.dat", windows / ".TL.dat.tolvane-linkto");
    ASSERT_EQ(::mkfifo((windows / ".TL.dat.tolvane-pipe00").c_str(), 0600), 0);
    // A save under way in another instance of the program holds its temporary file locked.
    const fs::path running = windows / ".TL.dat.tolvane-InUse9";
    WriteFile(running, "being written");
    // A read-only descriptor is enough for flock. The lock is held until the close below, so the
    // start meets it while it is held.
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ServerStore store(prefix.serverFile(), kWindowsPath);
    store.OpenServerFile();
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(windows / name)) << name;
    for (const auto& name : others) EXPECT_TRUE(fs::exists(windows / name)) << name;
    EXPECT_TRUE(fs::is_symlink(windows / ".TL.dat.tolvane-linkto"));
    EXPECT_TRUE(fs::is_fifo(windows / ".TL.dat.tolvane-pipe00"));
    // A locked temporary file belongs to a save still under way, and it must be neither removed
    // nor changed.
    EXPECT_EQ(ReadFile(running), "being written");
    ::close(held);
    // Cleaning up the leftovers must not touch the server file itself.
    EXPECT_EQ(ReadFile(prefix.serverFile()), std::string(kRecordSize, '\0'));
}
