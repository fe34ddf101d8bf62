// Server files of odd sizes and kinds, and odd places for them: what the start makes of each,
// what a save and a confirmed Reset Servers then do, and that nothing else is lost on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeView.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "commands/Commands.h"
#include "store/FactoryDefaults.h"
#include "store/ServerStore.h"

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::test;

namespace {

constexpr const char* kWindowsPath = "C:\\WINDOWS\\TL.dat";
const bool kRoot = ::geteuid() == 0;  // root reads and writes past permission bits

// The player's table as a file image.
std::string PlayersTable() {
    TServerRecord r{};
    r.StarcraftExe.assign("D:\\Games\\StarCraft\\StarCraft.exe");
    r.CurrentServer.assign("Night League");
    r.ServerName[0].assign("Battle.net");
    r.ServerIP[0].assign("198.51.100.21");
    r.ServerName[1].assign("Night League");
    r.ServerIP[1].assign("203.0.113.77");
    return std::string(reinterpret_cast<const char*>(&r), kRecordSize);
}

std::string Image(const TServerRecord& r) { return std::string(reinterpret_cast<const char*>(&r), kRecordSize); }

// Two file images compared, a difference told by its place rather than by dumping both.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at byte " << (a - actual.begin());
}

// What a directory entry is, without opening anything that is not a regular file: its kind,
// where a link points and what is there, a regular file's mode, size and a digest of its
// bytes, a folder's entries.
std::string Describe(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode))
        return "link to " + fs::read_symlink(p).string() + ": " +
               Describe(fs::absolute(p).parent_path() / fs::read_symlink(p));
    if (S_ISFIFO(st.st_mode)) return "pipe";
    if (S_ISCHR(st.st_mode)) return "device " + std::to_string(st.st_rdev);
    if (S_ISDIR(st.st_mode)) {
        std::string out = "folder:";
        for (const auto& e : fs::directory_iterator(p))
            out += " " + e.path().filename().string() + "=" + Describe(e.path());
        return out;
    }
    std::ostringstream out;
    out << "file " << std::oct << (st.st_mode & 07777) << std::dec << ", " << st.st_size << " bytes";
    if (::access(p.c_str(), R_OK) == 0) out << " of digest " << std::hex << std::hash<std::string>{}(ReadFile(p));
    return out.str();
}

// Every entry of a folder but one, described.
std::map<std::string, std::string> Others(const fs::path& folder, const std::string& except) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename() != except) out[e.path().filename().string()] = Describe(e.path());
    return out;
}

enum class Start {
    Error,      // "Cannot create file C:\WINDOWS\TL.dat", unbound, nothing made
    Protected,  // record empty, nothing written over it until a confirmed reset
    Read,       // the file's first bytes fill the record, the rest stays zero
    Created,    // the factory table is written
};

struct Row {
    const char* name;
    // Lays out the server file, or what stands in its place, in a new prefix.
    void (*make)(const TempPrefix&);
    Start start;
    bool savesLand;         // a save after the start writes the record (otherwise it leaves all as it was)
    bool resetLands;        // a confirmed reset writes the factory table
    mode_t modeAfterReset;  // with a umask of 022
    // Where the record's bytes live: the server file, or the target of its link.
    fs::path (*data)(const TempPrefix&) = [](const TempPrefix& p) { return p.serverFile(); };
};

// Rows print as their names, in ctest's list and in failures.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

fs::path Windows(const TempPrefix& p) { return p.serverFile().parent_path(); }
fs::path Elsewhere(const TempPrefix& p) { return p.driveC() / "elsewhere" / "TL-table.dat"; }

std::vector<Row> Rows() {
    return {
        {"Empty", [](const TempPrefix& p) { WriteFile(p.serverFile(), ""); }, Start::Read, true, true, 0644},
        {"Short", [](const TempPrefix& p) { WriteFile(p.serverFile(), PlayersTable().substr(0, 200)); }, Start::Read,
         true, true, 0644},
        {"Long", [](const TempPrefix& p) { WriteFile(p.serverFile(), PlayersTable() + std::string(597, 'x')); },
         Start::Read, true, true, 0644},
        {"Folder",
         [](const TempPrefix& p) {
             fs::create_directory(p.serverFile());
             WriteFile(p.serverFile() / "inside.txt", "kept");
         },
         Start::Error, false, false, 0},
        {"NamedPipe", [](const TempPrefix& p) { ASSERT_EQ(::mkfifo(p.serverFile().c_str(), 0644), 0); },
         Start::Protected, false, true, 0644},
        {"LinkToDevZero", [](const TempPrefix& p) { fs::create_symlink("/dev/zero", p.serverFile()); },
         Start::Protected, false, true, 0644},
        {"LinkToDevNull", [](const TempPrefix& p) { fs::create_symlink("/dev/null", p.serverFile()); },
         Start::Protected, false, true, 0644},
        {"DanglingLink",
         [](const TempPrefix& p) {
             fs::create_directories(Elsewhere(p).parent_path());
             fs::create_symlink("../elsewhere/TL-table.dat", p.serverFile());
         },
         Start::Created, true, true, 0644, Elsewhere},
        {"LinkToRegularFile",
         [](const TempPrefix& p) {
             WriteFile(Elsewhere(p), PlayersTable());
             fs::permissions(Elsewhere(p), fs::perms(0640));
             fs::create_symlink("../elsewhere/TL-table.dat", p.serverFile());
         },
         Start::Read, true, true, 0640, Elsewhere},
        // No write bit: read-only, as Windows' attribute is, to root too; root may read it.
        {"Mode000",
         [](const TempPrefix& p) {
             WriteFile(p.serverFile(), PlayersTable());
             fs::permissions(p.serverFile(), fs::perms::none);
         },
         kRoot ? Start::Read : Start::Protected, false, true, 0600},
        {"ReadOnly",
         [](const TempPrefix& p) {
             WriteFile(p.serverFile(), PlayersTable());
             fs::permissions(p.serverFile(), fs::perms(0444));
         },
         Start::Read, false, true, 0644},
        {"ReadOnlyFolder",
         [](const TempPrefix& p) {
             WriteFile(p.serverFile(), PlayersTable());
             fs::permissions(Windows(p), fs::perms(0555));
         },
         Start::Read, kRoot, kRoot, 0644},
        {"ReadOnlyFolderWithoutTheFile", [](const TempPrefix& p) { fs::permissions(Windows(p), fs::perms(0555)); },
         kRoot ? Start::Created : Start::Error, kRoot, kRoot, 0644},
        {"MissingFolder", [](const TempPrefix& p) { fs::remove_all(Windows(p)); }, Start::Error, false, false, 0},
    };
}

class ServerFileInput : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { oldMask_ = ::umask(022); }
    void TearDown() override { ::umask(oldMask_); }

    TempPrefix prefix;

private:
    mode_t oldMask_ = 0;
};

}  // namespace

TEST_P(ServerFileInput, StartSaveAndResetKeepWhatTheyShould) {
    const Row& row = GetParam();
    WriteFile(prefix.driveC() / "windows" / "win.ini", "[windows]\r\nload=\r\n");
    WriteFile(prefix.driveC() / "autoexec.bat", "@echo off\r\n");
    row.make(prefix);
    const fs::path data = row.data(prefix);
    const std::string before = Describe(prefix.serverFile());
    const std::string bytesBefore = Describe(data).starts_with("file") ? ReadFile(data) : "";
    const auto windowsBefore = Others(Windows(prefix), "TL.dat");
    // (A link's target lives in drive_c/elsewhere, which is compared on its own.)
    auto driveCBefore = Others(prefix.driveC(), "windows");
    const fs::file_type dataKind = fs::symlink_status(prefix.serverFile()).type();

    // The start.
    ServerStore store(prefix.serverFile(), kWindowsPath);
    bool failed = false;
    try {
        store.OpenServerFile();
    } catch (const StoreError& e) {
        failed = true;
        EXPECT_STREQ(e.what(), "Cannot create file C:\\WINDOWS\\TL.dat");
    }
    EXPECT_EQ(failed, row.start == Start::Error);
    EXPECT_EQ(store.IsProtected(), row.start == Start::Protected);
    const std::string record = Image(store.record());
    switch (row.start) {
    case Start::Error:
    case Start::Protected:
        EXPECT_TRUE(SameBytes(record, std::string(kRecordSize, '\0')));
        EXPECT_EQ(Describe(prefix.serverFile()), before);
        break;
    case Start::Read: {
        std::string expected = bytesBefore.substr(0, kRecordSize);
        expected.resize(kRecordSize, '\0');
        EXPECT_TRUE(SameBytes(record, expected));
        EXPECT_EQ(Describe(prefix.serverFile()), before);
        break;
    }
    case Start::Created:
        EXPECT_EQ(store.record().ServerName[1].str(), defaults::kLeagueServerName);
        EXPECT_TRUE(SameBytes(ReadFile(data), record));
        break;
    }

    // A save of the program's own: a new server in slot 5.
    store.record().ServerName[4].assign("Saved here");
    store.record().ServerIP[4].assign("192.0.2.5");
    const std::string beforeSave = Describe(prefix.serverFile());
    store.SaveServerFile();
    if (row.savesLand) {
        EXPECT_TRUE(SameBytes(ReadFile(data), Image(store.record())));
    } else {
        EXPECT_EQ(Describe(prefix.serverFile()), beforeSave);
    }

    // The user's confirmed reset.
    FakeView view;
    view.answers = {Answer::Ok};
    const platform::Prefix winePrefix(prefix.root());
    std::vector<platform::StartCommand> started;
    RecordingStarter starter(&started);
    Commands(store, winePrefix, view, nullptr, starter).ResetServers();
    if (row.resetLands) {
        struct stat st {};
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, row.modeAfterReset);
        ServerStore again(prefix.serverFile(), kWindowsPath);
        again.OpenServerFile();
        EXPECT_FALSE(again.IsProtected());
        EXPECT_EQ(again.record().CurrentServer.str(), defaults::kBattleNetName);
        EXPECT_EQ(again.record().ServerName[2].str(), defaults::kThirdServerName);
        EXPECT_TRUE(again.record().ServerName[4].empty());
        EXPECT_EQ(fs::file_size(data), kRecordSize);
        // A link to a file stays a link to it.
        if (data != prefix.serverFile()) {
            EXPECT_EQ(fs::symlink_status(prefix.serverFile()).type(), dataKind);
        }
    } else if (!row.savesLand) {
        EXPECT_EQ(Describe(prefix.serverFile()), before);
    }

    // Nothing else was lost or added: the other files beside it, what a link pointed at (a
    // device stays a device), and no temporary file is left.
    EXPECT_EQ(Others(Windows(prefix), "TL.dat"), windowsBefore);
    auto driveCAfter = Others(prefix.driveC(), "windows");
    driveCBefore.erase("elsewhere");
    driveCAfter.erase("elsewhere");
    EXPECT_EQ(driveCAfter, driveCBefore);
    if (data != prefix.serverFile()) {
        EXPECT_EQ(Others(data.parent_path(), data.filename()), decltype(windowsBefore){});
    }
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerFileInput, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
