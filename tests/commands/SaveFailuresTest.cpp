// A save that fails is said, once per command, in a box after the error cue; the change stays in
// the list and in memory, and the first save after the cause is gone writes it. A prefix of
// another user is said at start and never written into.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "FakeFileOps.h"
#include "FakeView.h"
#include "PlainUser.h"
#include "RecordingStarter.h"
#include "SmallDisk.h"
#include "TempPrefix.h"
#include "commands/Commands.h"
#include "commands/ServerList.h"
#include "game/CurrentServer.h"
#include "store/ServerTable.h"

namespace fs = std::filesystem;

namespace tolvane {
namespace {

using test::ReadFile;

constexpr const char* kWindowsPath = "C:\\WINDOWS\\TL.dat";

struct Table {
    std::vector<std::string> names;
    std::string current;
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << "current " << t.current << ", servers";
    for (const auto& n : t.names) *os << " [" << n << "]";
}

Table TableOf(const TServerRecord& record) {
    Table table{{}, record.CurrentServer.str()};
    for (int k = 0; k < kSlots && !record.ServerName[k].empty(); ++k) table.names.push_back(record.ServerName[k].str());
    return table;
}
// What the window shows: the list's rows, and the current server as the status line names it.
Table TableShown(const test::FakeView& view) {
    Table table;
    for (const auto& row : view.rows) table.names.push_back(row.text);
    if (view.status.starts_with(kCurrentServerPrefix))
        table.current = view.status.substr(std::string(kCurrentServerPrefix).size());
    return table;
}
bool Holds(const Table& t, const std::string& name) {
    return std::find(t.names.begin(), t.names.end(), name) != t.names.end();
}

// The prefix, its server file (on a small disk of its own where the cause needs one) holding
// the factory table with Vexmoor chosen, and what stands between it and the disk.
struct Scene {
    test::TempPrefix dir;
    std::optional<test::SmallDisk> disk;
    test::FakeFileOps ops;
    std::optional<test::PlainUser> plain;
    fs::path windows() const { return dir.serverFile().parent_path(); }
};

// What keeps a save from landing.
struct Cause {
    const char* name;
    const char* says;  // what the box says
    bool onSmallDisk;
    // Brings it about in the scene before the start; the reason when it cannot be had here.
    std::string (*make)(Scene&);
    void (*remove)(Scene&);
};
void PrintTo(const Cause& c, std::ostream* os) { *os << c.name; }

const Cause kCauses[] = {
    {"ReadOnlyFile", "The server list could not be saved: C:\\WINDOWS\\TL.dat is read-only.", false,
     [](Scene& s) {
         fs::permissions(s.dir.serverFile(), fs::perms(0444));
         return std::string();
     },
     [](Scene& s) { fs::permissions(s.dir.serverFile(), fs::perms(0644)); }},
    // A folder the user may not write in; root meets its bits as any user does.
    {"NoRightsOnItsFolder",
     "The server list could not be saved: you have no rights to write C:\\WINDOWS\\TL.dat or its folder.", false,
     [](Scene& s) {
         fs::permissions(s.windows(), fs::perms(0555));
         s.plain.emplace();
         return std::string();
     },
     [](Scene& s) { fs::permissions(s.windows(), fs::perms(0755)); }},
    // Another user's file in the player's folder: a save would replace it, were rights on the
    // folder enough.
    {"AnotherUsersFile",
     "The server list could not be saved: you have no rights to write C:\\WINDOWS\\TL.dat or its folder.", false,
     [](Scene& s) {
         if (::geteuid() != 0) return std::string("giving a file to another user needs root");
         if (::chown(s.dir.serverFile().c_str(), 65534, 65534) != 0) return std::string("chown failed");
         s.plain.emplace();
         return std::string();
     },
     [](Scene& s) { ASSERT_EQ(::chown(s.dir.serverFile().c_str(), ::getuid(), ::getgid()), 0); }},
    {"FullDisk", "The server list could not be saved: the disk of C:\\WINDOWS\\TL.dat is full.", true,
     [](Scene& s) {
         s.disk->Fill();
         return std::string();
     },
     [](Scene& s) { s.disk->Free(); }},
    {"ReadOnlyDisk", "The server list could not be saved: C:\\WINDOWS\\TL.dat is read-only.", true,
     [](Scene& s) { return s.disk->SetReadOnly(true) ? std::string() : "the small disk cannot be made read-only"; },
     [](Scene& s) { ASSERT_TRUE(s.disk->SetReadOnly(false)); }},
    // A device that fails its flush: none of the causes above.
    {"FailingDevice", "The server list could not be saved: C:\\WINDOWS\\TL.dat could not be written.", false,
     [](Scene& s) {
         s.ops.fail = test::FakeFileOps::Step::Flush;
         return std::string();
     },
     [](Scene& s) { s.ops.fail = test::FakeFileOps::Step::None; }},
};

// What the player does in the window, and whether a table holds it.
struct Change {
    const char* name;
    void (*make)(Commands&, test::FakeView&);
    bool (*heldBy)(const Table&);
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

void Add(Commands& commands, test::FakeView& view, const char* name, const char* address) {
    commands.OpenAddPanel();
    view.nameBox = name;
    view.ipBox = address;
    commands.SavePanel();
}

// The commands over a store of that file in that prefix, with the window as plain fields.
struct Window {
    Window(const fs::path& file, const fs::path& root, platform::FileOps& ops = platform::FileOps::System())
        : store(file, kWindowsPath, ops), prefix(root) {}
    ServerStore store;
    const platform::Prefix prefix;
    test::FakeView view;
    std::vector<platform::StartCommand> started;
    test::RecordingStarter starter{&started};
    Commands commands{store, prefix, view, nullptr, starter};
};

const Change kChanges[] = {
    {"AddNova", [](Commands& c, test::FakeView& v) { Add(c, v, "Nova", "192.0.2.9"); },
     [](const Table& t) { return Holds(t, "Nova"); }},
    {"ChooseKelmfest",
     [](Commands& c, test::FakeView& v) {
         v.highlighted = 1;
         c.ChooseServer();
     },
     [](const Table& t) { return t.current == "Kelmfest -GX-"; }},
    // The chosen server: its deletion saves twice, the fallback to Battle.net being the second.
    {"DeleteTheChosenVexmoor",
     [](Commands& c, test::FakeView& v) {
         v.highlighted = 2;
         v.answers = {Answer::Yes};
         c.DeleteServer();
     },
     [](const Table& t) { return !Holds(t, "Vexmoor") && t.current == kFallbackServerName; }},
    {"EditKelmfest",
     [](Commands& c, test::FakeView& v) {
         v.highlighted = 1;
         c.OpenEditPanel();
         v.nameBox = "Kelmfest Night";
         c.SavePanel();
     },
     [](const Table& t) { return Holds(t, "Kelmfest Night") && !Holds(t, "Kelmfest -GX-"); }},
};

class SaveFailures : public ::testing::TestWithParam<std::tuple<Cause, Change>> {};

TEST_P(SaveFailures, ToldOnceTheChangeKeptAndTheNextSaveWritesIt) {
    const auto& [cause, change] = GetParam();
    Scene scene;
    if (cause.onSmallDisk) {
        scene.disk.emplace(1024 * 1024);
        if (!scene.disk->mounted()) GTEST_SKIP() << scene.disk->whyNot();
        fs::remove_all(scene.windows());
        fs::create_directories(scene.disk->root() / "windows");
        fs::create_directory_symlink(scene.disk->root() / "windows", scene.windows());
    }
    {
        ServerStore first(scene.dir.serverFile(), kWindowsPath);
        first.OpenServerFile();
        first.record().CurrentServer.assign("Vexmoor");
        ASSERT_EQ(first.SaveServerFile(), SaveFailure::None);
    }
    if (const std::string why = cause.make(scene); !why.empty()) GTEST_SKIP() << why;
    const std::string before = ReadFile(scene.dir.serverFile());

    Window w(scene.dir.serverFile(), scene.dir.root(), scene.ops);
    auto& [store, prefix, view, started, starter, commands] = w;
    commands.Start();
    ASSERT_EQ(TableShown(view).current, "Vexmoor") << "the table was not read at start";
    ASSERT_TRUE(view.asked.empty()) << "start said " << view.asked.front().text;

    change.make(commands, view);
    std::vector<std::string> warnings;
    for (const auto& asked : view.asked)
        if (asked.kind == Question::WarningOkOnly) warnings.push_back(asked.text);
    EXPECT_EQ(warnings, std::vector<std::string>{cause.says});
    EXPECT_NE(std::find(view.cues.begin(), view.cues.end(), Cue::Error), view.cues.end());
    // The window and the record keep the change; the file is as it was.
    EXPECT_TRUE(change.heldBy(TableShown(view))) << ::testing::PrintToString(TableShown(view));
    EXPECT_TRUE(change.heldBy(TableOf(store.record())));
    EXPECT_EQ(ReadFile(scene.dir.serverFile()), before);

    // The cause gone, the next change saves the first along with it, with nothing to say.
    cause.remove(scene);
    const std::size_t askedBefore = view.asked.size();
    Add(commands, view, "Later", "192.0.2.50");
    EXPECT_EQ(view.asked.size(), askedBefore);
    ServerStore again(scene.dir.serverFile(), kWindowsPath);
    again.OpenServerFile();
    const Table saved = TableOf(again.record());
    EXPECT_TRUE(change.heldBy(saved)) << ::testing::PrintToString(saved);
    EXPECT_TRUE(Holds(saved, "Later")) << ::testing::PrintToString(saved);
}

INSTANTIATE_TEST_SUITE_P(CausesAndChanges, SaveFailures,
                         ::testing::Combine(::testing::ValuesIn(kCauses), ::testing::ValuesIn(kChanges)),
                         [](const ::testing::TestParamInfo<std::tuple<Cause, Change>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The start says nothing of a save of its own that fails: the fallback to Battle.net of a
// read-only table whose chosen server is gone, and a short file, which reads as an empty list.
TEST(SaveFailuresAtStart, AreNotSaid) {
    for (const bool shortFile : {false, true}) {
        SCOPED_TRACE(shortFile ? "short file" : "chosen server gone");
        Scene scene;
        {
            ServerStore first(scene.dir.serverFile(), kWindowsPath);
            first.OpenServerFile();
            first.record().CurrentServer.assign("Gone");
            ASSERT_EQ(first.SaveServerFile(), SaveFailure::None);
        }
        if (shortFile) test::WriteFile(scene.dir.serverFile(), ReadFile(scene.dir.serverFile()).substr(0, 100));
        fs::permissions(scene.dir.serverFile(), fs::perms(0444));
        const std::string before = ReadFile(scene.dir.serverFile());
        Window w(scene.dir.serverFile(), scene.dir.root());
        w.commands.Start();
        const test::FakeView& view = w.view;
        EXPECT_TRUE(view.asked.empty()) << view.asked.front().text;
        EXPECT_TRUE(view.cues.empty());
        EXPECT_EQ(view.rows.empty(), shortFile);
        EXPECT_EQ(ReadFile(scene.dir.serverFile()), before);
    }
}

// A full disk met by a confirmed reset: said once, and the list shows the factory table.
TEST(SaveFailuresReset, AFullDiskIsSaidOnce) {
    Scene scene;
    scene.disk.emplace(1024 * 1024);
    if (!scene.disk->mounted()) GTEST_SKIP() << scene.disk->whyNot();
    const fs::path file = scene.disk->root() / "TL.dat";
    Window w(file, scene.dir.root());
    auto& [store, prefix, view, started, starter, commands] = w;
    store.OpenServerFile();
    Add(commands, view, "Nova", "192.0.2.9");
    const std::string before = ReadFile(file);
    scene.disk->Fill();

    view.answers = {Answer::Ok};
    commands.ResetServers();
    ASSERT_EQ(view.asked.size(), 2u);
    EXPECT_EQ(view.asked[1].text, "The server list could not be saved: the disk of C:\\WINDOWS\\TL.dat is full.");
    EXPECT_FALSE(Holds(TableShown(view), "Nova"));
    EXPECT_EQ(ReadFile(file), before);
}

// The prefix of another user: as root, a prefix given to the unprivileged user "nobody"; as
// any other user, the system's root folder, which root owns and no test may write into.
TEST(OthersPrefix, StartSaysSoOnceAndNothingIsWrittenIntoIt) {
    test::TempPrefix dir;
    fs::path root = dir.root();
    if (::geteuid() == 0) {
        test::WriteFile(dir.serverFile(), std::string(kRecordSize, '\0'));
        ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    } else {
        root = "/";
        struct stat st {};
        if (::stat("/", &st) != 0 || st.st_uid == ::getuid())
            GTEST_SKIP() << "no folder of another user here: / is this user's own";
    }
    const platform::Prefix prefix(root);
    ASSERT_TRUE(prefix.OwnedByAnotherUser());
    const std::map<std::string, std::string> before = root == "/" ? std::map<std::string, std::string>{}
                                                                  : test::FolderState(root);

    Window w(root / "drive_c" / "windows" / "TL.dat", root);
    auto& [store, windowPrefix, view, started, starter, commands] = w;
    commands.Start();
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0].kind, Question::WarningOkOnly);
    EXPECT_EQ(view.asked[0].text, "The Wine prefix " + root.string() +
                                      " belongs to another user. Wine runs a prefix only for its owner: start "
                                      "Tolvane as that user, or name a prefix of your own with --prefix.");
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::Error});
    EXPECT_TRUE(view.rows.empty());

    // Whatever the player tries that would write into it is refused on the status line.
    commands.OpenAddPanel();
    EXPECT_FALSE(view.IsVisible(Control::AddPanel));
    EXPECT_EQ(view.status, "Can not change another user's prefix");
    view.answers = {Answer::Ok, Answer::Ok};
    commands.ResetServers();
    commands.DeleteCache();
    EXPECT_FALSE(commands.Uninstall());
    EXPECT_EQ(view.asked.size(), 1u) << "asked " << view.asked.back().text;
    EXPECT_TRUE(view.rows.empty());
    // Wine would refuse to run the game there: nothing is searched for or started.
    commands.PlayStarcraft();
    EXPECT_EQ(view.status, "Can not start Starcraft in another user's prefix");
    EXPECT_TRUE(started.empty());

    if (root == "/") {
        EXPECT_FALSE(fs::exists("/drive_c"));
    } else {
        EXPECT_EQ(test::FolderState(root), before);
        EXPECT_EQ(::chown(root.c_str(), 0, 0), 0);
    }
}

// Play Starcraft stores where it found the game: a save of that which fails is said once, and
// the game starts all the same; the path is written by the next save that lands.
TEST(SaveFailuresPlay, TheFoundGameStartsAndTheFailedSaveIsSaid) {
    Scene scene;
    test::WriteFile(scene.dir.driveC() / "Games" / "SC" / "Starcraft.exe", "MZ");
    {
        ServerStore first(scene.dir.serverFile(), kWindowsPath);
        first.OpenServerFile();
    }
    fs::permissions(scene.dir.serverFile(), fs::perms(0444));
    Window w(scene.dir.serverFile(), scene.dir.root());
    auto& [store, prefix, view, started, starter, commands] = w;
    commands.Start();

    commands.PlayStarcraft();

    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0].text, "The server list could not be saved: C:\\WINDOWS\\TL.dat is read-only.");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments.back(), "C:\\Games\\SC\\Starcraft.exe");

    fs::permissions(scene.dir.serverFile(), fs::perms(0644));
    Add(commands, view, "Later", "192.0.2.50");
    ServerStore again(scene.dir.serverFile(), kWindowsPath);
    again.OpenServerFile();
    EXPECT_EQ(again.record().StarcraftExe.str(), "C:\\Games\\SC\\Starcraft.exe");
}

}  // namespace
}  // namespace tolvane
