// The server file is not only the program's: another program, a hand or a shared file may
// change it, replace it or put a link in its place. Whatever happened, nothing of the player's
// is lost or touched: a change made in the window lands in the newer table or the window says
// why not, and a link leads only where it may.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "StoreInPrefix.h"
#include "TempPrefix.h"
#include "commands/ServerList.h"
#include "game/CurrentServer.h"
#include "store/ServerTable.h"

namespace fs = std::filesystem;

namespace tolvane {
namespace {

using test::ReadFile;
using test::WriteFile;

struct Table {
    std::vector<std::string> names;
    std::string current;
    bool operator==(const Table&) const = default;
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << "current " << t.current << ", servers";
    for (const auto& n : t.names) *os << " [" << n << "]";
}

Table TableIn(const fs::path& file) {
    ServerStore store(file, "C:\\WINDOWS\\TL.dat");
    store.OpenServerFile();
    Table table{{}, store.record().CurrentServer.str()};
    for (int k = 0; k < kSlots && !store.record().ServerName[k].empty(); ++k)
        table.names.push_back(store.record().ServerName[k].str());
    return table;
}

// What another program does to the file, through a store of its own or by hand.
enum class Outside { ServerAdded, ChosenChanged, FileReplaced, FileRemoved };
// What the player does in the window meanwhile.
enum class Player { AddNova, ChooseKelmfest, DeleteVexmoor };

struct OutsideCase {
    const char* name;
    Outside outside;
    Player player;
    Table expected;  // what the file holds afterwards
    bool told;       // whether the window said why the player's change was not made
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

const std::string kB = "Battle.net", kK = "Kelmfest -GX-", kV = "Vexmoor";

class OutsideWriters : public ::testing::TestWithParam<OutsideCase>, protected test::StoreInPrefix {};

TEST_P(OutsideWriters, TheFileHoldsBothChangesOrTheWindowSaysWhyNot) {
    const OutsideCase& c = GetParam();
    RefreshServerList(store, view);

    switch (c.outside) {
    case Outside::ServerAdded: {
        ServerStore other(dir.serverFile(), "C:\\WINDOWS\\TL.dat");
        other.OpenServerFile();
        InsertInNameOrder(other.record(), FirstEmptySlot(other.record()), "Hand", "192.0.2.20");
        other.SaveServerFile();
        break;
    }
    case Outside::ChosenChanged: {
        ServerStore other(dir.serverFile(), "C:\\WINDOWS\\TL.dat");
        other.OpenServerFile();
        other.record().CurrentServer.assign(kV);
        other.SaveServerFile();
        break;
    }
    case Outside::FileReplaced: {
        ServerStore other(dir.root() / "elsewhere.dat", "C:\\elsewhere.dat");
        other.OpenServerFile();
        DeleteEntry(other.record(), 2);
        InsertInNameOrder(other.record(), FirstEmptySlot(other.record()), "Alpha", "192.0.2.30");
        other.SaveServerFile();
        other.CloseServerFile();
        fs::rename(dir.root() / "elsewhere.dat", dir.serverFile());
        break;
    }
    case Outside::FileRemoved: fs::remove(dir.serverFile()); break;
    }

    switch (c.player) {
    case Player::AddNova:
        commands.OpenAddPanel();
        view.nameBox = "Nova";
        view.ipBox = "192.0.2.9";
        commands.SavePanel();
        break;
    case Player::ChooseKelmfest:
        view.highlighted = 1;
        commands.ChooseServer();
        break;
    case Player::DeleteVexmoor:
        view.highlighted = 2;
        view.answers = {Answer::Yes};
        commands.DeleteServer();
        break;
    }

    EXPECT_EQ(TableIn(dir.serverFile()), c.expected);
    const bool told = !view.asked.empty() && view.asked.back().text == kTableChangedOutside;
    EXPECT_EQ(told, c.told);
    // The window shows what the file holds.
    std::vector<std::string> rows;
    for (const auto& row : view.rows) rows.push_back(row.text);
    EXPECT_EQ(rows, c.expected.names);
    // The game reads the player's choice only where it was made.
    if (c.player == Player::ChooseKelmfest) {
        EXPECT_EQ(ReadServerChoice(prefix), c.told ? "" : "192.0.2.45");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutsideWriters,
    ::testing::Values(
        OutsideCase{
            "AddedByHandThenAdd", Outside::ServerAdded, Player::AddNova, {{kB, "Hand", kK, "Nova", kV}, kB}, false},
        OutsideCase{
            "AddedByHandThenChoose", Outside::ServerAdded, Player::ChooseKelmfest, {{kB, "Hand", kK, kV}, kK}, false},
        OutsideCase{
            "AddedByHandThenDelete", Outside::ServerAdded, Player::DeleteVexmoor, {{kB, "Hand", kK}, kB}, false},
        OutsideCase{"ChosenChangedThenAdd", Outside::ChosenChanged, Player::AddNova, {{kB, kK, "Nova", kV}, kV}, false},
        OutsideCase{
            "ChosenChangedThenChoose", Outside::ChosenChanged, Player::ChooseKelmfest, {{kB, kK, kV}, kK}, false},
        // The chosen server deleted: the list falls back to Battle.net.
        OutsideCase{"ChosenChangedThenDelete",
                    Outside::ChosenChanged,
                    Player::DeleteVexmoor,
                    {{kB, kK}, "Battle.net (Default)"},
                    false},
        OutsideCase{"ReplacedThenAdd", Outside::FileReplaced, Player::AddNova, {{kB, "Alpha", "Nova", kV}, kB}, false},
        // The server chosen is not in the new table: nothing is chosen, and the window says so.
        OutsideCase{"ReplacedThenChooseAGoneServer",
                    Outside::FileReplaced,
                    Player::ChooseKelmfest,
                    {{kB, "Alpha", kV}, kB},
                    true},
        OutsideCase{"ReplacedThenDelete", Outside::FileReplaced, Player::DeleteVexmoor, {{kB, "Alpha"}, kB}, false},
        // Nothing newer to read: the window's table, with the change, is the file again.
        OutsideCase{"RemovedThenAdd", Outside::FileRemoved, Player::AddNova, {{kB, kK, "Nova", kV}, kB}, false},
        OutsideCase{"RemovedThenChoose", Outside::FileRemoved, Player::ChooseKelmfest, {{kB, kK, kV}, kK}, false},
        OutsideCase{"RemovedThenDelete", Outside::FileRemoved, Player::DeleteVexmoor, {{kB, kK}, kB}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit whose entry another program deleted meanwhile changes nothing, and says so.
TEST(OutsideWritersEdit, AnEntryDeletedMeanwhileIsNotWrittenBack) {
    test::StoreInPrefix s;
    RefreshServerList(s.store, s.view);
    s.view.highlighted = 2;
    s.commands.OpenEditPanel();
    {
        ServerStore other(s.dir.serverFile(), "C:\\WINDOWS\\TL.dat");
        other.OpenServerFile();
        DeleteEntry(other.record(), 3);
        other.SaveServerFile();
    }
    s.view.nameBox = "Vexmoor II";
    s.commands.SavePanel();
    EXPECT_EQ(TableIn(s.dir.serverFile()), (Table{{kB, kK}, kB}));
    ASSERT_FALSE(s.view.asked.empty());
    EXPECT_EQ(s.view.asked.back().text, kTableChangedOutside);
    EXPECT_FALSE(s.view.visible[Control::AddPanel]);
}

// A link in the server file's place, as an unpacked shared prefix can hold one. It is followed
// from the folder it really lies in; out of the prefix only to a server record.
enum class LinkKind { RelativeAboveDriveC, DanglingRelative, OutToARecord, OutToATextFile, OutToNothing };

struct LinkCase {
    const char* name;
    LinkKind kind;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ServerFileLink : public ::testing::TestWithParam<LinkCase> {
protected:
    ~ServerFileLink() override { fs::remove_all(outside); }

    test::TempPrefix dir;
    const fs::path outside = test::MakeTempDir("outside");
    std::vector<platform::StartCommand> started;
    test::RecordingStarter starter{&started};
    test::FakeView view;
};

TEST_P(ServerFileLink, LeadsOnlyWhereItMayAndKeepsThePlayersFiles) {
    const LinkKind kind = GetParam().kind;
    const fs::path link = dir.serverFile();
    const fs::path inPrefix = dir.root() / "real-TL.dat";
    const fs::path record = outside / "shared-TL.dat";
    const fs::path notes = outside / "notes.txt";
    const std::string notesText = "the player's notes\n";
    switch (kind) {
    case LinkKind::RelativeAboveDriveC:
        ServerStore(inPrefix, "C:\\real-TL.dat").OpenServerFile();
        fs::create_symlink("../../real-TL.dat", link);
        break;
    case LinkKind::DanglingRelative: fs::create_symlink("../../real-TL.dat", link); break;
    case LinkKind::OutToARecord:
        ServerStore(record, "C:\\shared-TL.dat").OpenServerFile();
        fs::create_symlink(record, link);
        break;
    case LinkKind::OutToATextFile:
        WriteFile(notes, notesText);
        fs::create_symlink(notes, link);
        break;
    case LinkKind::OutToNothing: fs::create_symlink(outside / "missing.dat", link); break;
    }

    // The store as the window makes it: the path through drive C's link, the prefix its home.
    const platform::Prefix prefix(dir.root());
    ServerStore store(*prefix.resolve("C:\\WINDOWS\\TL.dat"), "C:\\WINDOWS\\TL.dat", platform::FileOps::System(),
                      {dir.root(), dir.root() / "dosdevices" / "c:"});
    Commands commands(store, prefix, view, nullptr, starter);
    commands.Start();
    view.highlighted = 1;
    commands.ChooseServer();

    const std::vector<std::string> dosdevices = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.root() / "dosdevices")) names.push_back(e.path().filename());
        return names;
    }();
    EXPECT_EQ(dosdevices, std::vector<std::string>{"c:"}) << "a file was written beside the drives";
    switch (kind) {
    case LinkKind::RelativeAboveDriveC:
    case LinkKind::DanglingRelative:
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(TableIn(inPrefix).current, kK);
        break;
    case LinkKind::OutToARecord:
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(TableIn(record).current, kK);
        break;
    case LinkKind::OutToATextFile:
    case LinkKind::OutToNothing:
        // Unusable and kept from the program's hands: no list, nothing written anywhere.
        EXPECT_TRUE(store.IsProtected());
        EXPECT_EQ(view.RowCount(), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::exists(notes) ? ReadFile(notes) : std::string(),
                  kind == LinkKind::OutToATextFile ? notesText : "");
        EXPECT_FALSE(fs::exists(outside / "missing.dat"));
        // Only a confirmed reset replaces it: the link, never what it names.
        view.answers = {Answer::Ok};
        commands.ResetServers();
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(TableIn(link).names, (std::vector<std::string>{kB, kK, kV}));
        EXPECT_EQ(fs::exists(notes) ? ReadFile(notes) : std::string(),
                  kind == LinkKind::OutToATextFile ? notesText : "");
        EXPECT_FALSE(fs::exists(outside / "missing.dat"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ServerFileLink,
                         ::testing::Values(LinkCase{"RelativeAboveDriveC", LinkKind::RelativeAboveDriveC},
                                           LinkCase{"DanglingRelative", LinkKind::DanglingRelative},
                                           LinkCase{"OutOfThePrefixToARecord", LinkKind::OutToARecord},
                                           LinkCase{"OutOfThePrefixToATextFile", LinkKind::OutToATextFile},
                                           LinkCase{"OutOfThePrefixToNothing", LinkKind::OutToNothing}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvane
