// The editing commands on a real server file in a throw-away prefix, seen through a fake window.

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeFileOps.h"
#include "FakeView.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "commands/Commands.h"
#include "commands/ServerList.h"
#include "store/ServerStore.h"

namespace tolvane {
namespace {

using test::FakeView;
using Entry = std::pair<std::string, std::string>;  // name, address

// Status text that comes before the current server's name, as RefreshServerList writes it.
const std::string kCurrentPrefix = "Current Server  \xB7  ";

// Member order matters, because members are built in declaration order. The prefix must exist
// before the store and winePrefix use its paths, started before starter points at it, and commands
// last, since it holds the others.
class TableCommandsTest : public ::testing::Test {
protected:
    // Opening the file gives the factory table (Battle.net, Kelmfest -GX-, Vexmoor) that the tests
    // expect. Cues from this setup are cleared, so each test sees only the cues of its own
    // commands.
    void SetUp() override {
        store.OpenServerFile();
        RefreshServerList(store, view);
        view.cues.clear();
    }

    // Filled slots from slot 1 up to the first empty one.
    static std::vector<Entry> EntriesOf(const TServerRecord& record) {
        // Stops at the first empty name, the same way the list hides any slots after a gap.
        std::vector<Entry> out;
        for (int i = 0; i < kSlots && !record.ServerName[i].empty(); ++i)
            out.emplace_back(record.ServerName[i].str(), record.ServerIP[i].str());
        return out;
    }
    static std::vector<std::string> NamesOf(const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.first);
        return out;
    }
    std::vector<Entry> Entries() const { return EntriesOf(store.record()); }
    std::vector<std::string> Names() const { return NamesOf(Entries()); }
    std::vector<std::string> RowTexts() const {
        std::vector<std::string> out;
        for (const auto& r : view.rows) out.push_back(r.text);
        return out;
    }
    // Reads the file from disk, so checks see what was saved rather than the record in memory.
    std::string FileBytes() const { return test::ReadFile(prefix.serverFile()); }
    // A file of the wrong size fails the EXPECT. The min keeps memcpy within both the bytes read
    // and the record.
    TServerRecord FileRecord() const {
        TServerRecord record{};
        const std::string bytes = FileBytes();
        EXPECT_EQ(bytes.size(), kRecordSize);
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), kRecordSize));
        return record;
    }

    // Only fills the boxes and presses OK. The caller must already have opened the panel in the
    // wanted mode.
    void TypeAndOk(const std::string& name, const std::string& address) {
        view.nameBox = name;
        view.ipBox = address;
        commands.SavePanel();
    }
    void AddServer(const std::string& name, const std::string& address) {
        commands.OpenAddPanel();
        TypeAndOk(name, address);
    }
    // The highlight is set before OpenEditPanel, because opening the panel reads the highlighted
    // row.
    void EditRow(int row, const std::string& name, const std::string& address) {
        view.highlighted = row;
        commands.OpenEditPanel();
        TypeAndOk(name, address);
    }
    // Sets the current server directly in the record and saves, without going through the
    // commands. The refresh then updates the marks and status, and its cues are cleared.
    void MakeCurrent(const std::string& name) {
        store.record().CurrentServer.assign(name);
        store.SaveServerFile();
        RefreshServerList(store, view);
        view.cues.clear();
    }

    test::TempPrefix prefix;
    ServerStore store{prefix.serverFile(), "C:\\WINDOWS\\TL.dat"};
    FakeView view;
    platform::Prefix winePrefix{prefix.root()};
    std::vector<platform::StartCommand> started;
    test::RecordingStarter starter{&started};
    Commands commands{store, winePrefix, view, nullptr, starter};
};

// --- Adding: the new entry moves up into byte order, never above slot 2 ---------------------

struct InsertCase {
    const char* label;
    std::vector<Entry> added;
    std::vector<std::string> expected;
};
// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.label; }

class AddOrderTest : public TableCommandsTest, public ::testing::WithParamInterface<InsertCase> {};

// Memory, view rows and disk must all agree on the order. After OK the panel closes, the launch
// button is back, and the current server stays Battle.net.
TEST_P(AddOrderTest, NewEntryLandsInNameOrderBelowBattleNet) {
    for (const auto& [name, address] : GetParam().added) AddServer(name, address);

    EXPECT_EQ(Names(), GetParam().expected);
    EXPECT_EQ(RowTexts(), GetParam().expected);
    EXPECT_EQ(NamesOf(EntriesOf(FileRecord())), GetParam().expected);
    EXPECT_FALSE(view.visible[Control::AddPanel]);
    EXPECT_TRUE(view.visible[Control::BtnLaunchSC]);
    EXPECT_EQ(view.status, kCurrentPrefix + "Battle.net");
}

// Entries are added one after another, and each new one moves up past names that sort after it. In
// OnlyTheNewEntryMoves, "Mid" first lands before "Vexmoor", then "Kelm" lands before "Kelmfest
// -GX-" because a proper beginning sorts first. Entries already in the table keep their relative
// order.
INSTANTIATE_TEST_SUITE_P(
    FactoryTable, AddOrderTest,
    ::testing::Values(
        // "Alpha" also sorts before "Battle.net", which is never passed.
        InsertCase{"AlphaIntoSlot2", {{"Alpha", "1.2.3.4"}}, {"Battle.net", "Alpha", "Kelmfest -GX-", "Vexmoor"}},
        InsertCase{"SmallLettersAfterCapitals",
                   {{"zulu", "z.example"}},
                   {"Battle.net", "Kelmfest -GX-", "Vexmoor", "zulu"}},
        InsertCase{"ProperBeginningSortsFirst",
                   {{"Vex", "v.example"}},
                   {"Battle.net", "Kelmfest -GX-", "Vex", "Vexmoor"}},
        InsertCase{"BlankAndDigitsBeforeLetters",
                   {{"9th", "9.9.9.9"}, {" Lead", "1.1.1.1"}},
                   {"Battle.net", " Lead", "9th", "Kelmfest -GX-", "Vexmoor"}},
        InsertCase{"AccentedAfterSmallLetters",
                   {{"\xC9"
                     "cole",
                     "e.example"},
                    {"zulu", "z.example"}},
                   {"Battle.net", "Kelmfest -GX-", "Vexmoor", "zulu",
                    "\xC9"
                    "cole"}},
        InsertCase{"OnlyTheNewEntryMoves",
                   {{"Mid", "m"}, {"Kelm", "k"}},
                   {"Battle.net", "Kelm", "Kelmfest -GX-", "Mid", "Vexmoor"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The new twin stops after the existing "Vexmoor", which keeps its old address in slot 3.
TEST_F(TableCommandsTest, DuplicateNameLandsAfterItsTwinWithItsOwnAddress) {
    const std::string oldAddress = store.record().ServerIP[2].str();
    AddServer("Vexmoor", "second.example");

    ASSERT_EQ(Names(), (std::vector<std::string>{"Battle.net", "Kelmfest -GX-", "Vexmoor", "Vexmoor"}));
    EXPECT_EQ(Entries()[2].second, oldAddress);
    EXPECT_EQ(Entries()[3].second, "second.example");
}

// Slots 2 and 3 are cleared so only Battle.net remains. "!first" sorts before "Battle.net" but
// still lands in slot 2, because slot 1 never moves.
TEST_F(TableCommandsTest, TableWithOnlyBattleNetTakesTheNewEntryInSlot2) {
    store.record().ServerName[1].clear();
    store.record().ServerIP[1].clear();
    store.record().ServerName[2].clear();
    store.record().ServerIP[2].clear();
    RefreshServerList(store, view);

    AddServer("!first", "f.example");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Battle.net", "!first"}));
}

// The three factory rows plus seven adds make ten. "Srv A" to "Srv G" all sort before "Vexmoor",
// which is pushed to slot 10, index 9.
TEST_F(TableCommandsTest, TenthServerFillsSlot10AndAFurtherAddIsRefused) {
    for (char c = 'A'; c <= 'G'; ++c) AddServer(std::string("Srv ") + c, std::string(1, c) + ".example");
    ASSERT_EQ(view.RowCount(), 10);
    EXPECT_EQ(store.record().ServerName[9].str(), "Vexmoor");
    const std::string fileBefore = FileBytes();
    view.cues.clear();

    // With every slot full, opening the add panel is refused. It shows an error cue and a status
    // message, keeps the panel hidden and writes nothing.
    commands.OpenAddPanel();

    EXPECT_EQ(view.status, "Too many servers");
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::Error});
    EXPECT_FALSE(view.visible[Control::AddPanel]);
    EXPECT_TRUE(view.visible[Control::BtnLaunchSC]);
    EXPECT_EQ(FileBytes(), fileBefore);
}

TEST_F(TableCommandsTest, AddOpensAnEmptyPanelInAddMode) {
    // Text left in the boxes from earlier must be cleared when the panel opens.
    view.nameBox = "left over";
    view.ipBox = "left.over";
    commands.OpenAddPanel();

    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    EXPECT_EQ(view.status, "Add New Starcraft Server");
    EXPECT_EQ(view.nameBox, "");
    EXPECT_EQ(view.ipBox, "");
    EXPECT_EQ(commands.Editor().mode, PanelMode::Add);
    EXPECT_TRUE(view.visible[Control::AddPanel]);
    EXPECT_FALSE(view.visible[Control::BtnLaunchSC]);
}

// The name is cut to 20 characters and the address to 200. The name starting with "ABC" sorts
// before "Kelmfest -GX-", so it lands in slot 2.
TEST_F(TableCommandsTest, LongValuesAreCutToTheirFieldsNeverRefused) {
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string address250(250, '7');
    AddServer(name25, address250);

    const TServerRecord onDisk = FileRecord();
    EXPECT_EQ(onDisk.ServerName[1].str(), name25.substr(0, 20));
    EXPECT_EQ(onDisk.ServerIP[1].str(), address250.substr(0, 200));
    EXPECT_EQ(view.RowText(1), name25.substr(0, 20));
}

// --- OK: validation leaves the panel, its mode and the record as they were -----------------

struct OkInputCase {
    const char* label;
    std::string name, address;
    std::string status;
    std::vector<Cue> cues;
};
void PrintTo(const OkInputCase& c, std::ostream* os) { *os << c.label; }

class OkValidationTest : public TableCommandsTest, public ::testing::WithParamInterface<OkInputCase> {};

// Each case runs in add mode and then in edit mode on row 2. A refused OK leaves the panel open in
// the same mode, with the record and the file untouched.
TEST_P(OkValidationTest, EmptyBoxIsRefusedOnTheStatusLine) {
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit mode" : "add mode");
        if (editing) {
            view.highlighted = 2;
            commands.OpenEditPanel();
        } else {
            commands.OpenAddPanel();
        }
        // Snapshots are taken after the panel opens, so only the effects of OK are compared.
        const std::string fileBefore = FileBytes();
        const auto entriesBefore = Entries();
        const PanelMode modeBefore = commands.Editor().mode;
        view.cues.clear();

        TypeAndOk(GetParam().name, GetParam().address);

        EXPECT_EQ(view.status, GetParam().status);
        EXPECT_EQ(view.cues, GetParam().cues);
        EXPECT_EQ(commands.Editor().mode, modeBefore);
        EXPECT_TRUE(view.visible[Control::AddPanel]);
        EXPECT_FALSE(view.visible[Control::BtnLaunchSC]);
        EXPECT_EQ(Entries(), entriesBefore);
        EXPECT_EQ(FileBytes(), fileBefore);
    }
}

// In "Neither", both boxes are checked: each empty box cues an error, and the address message is
// the one left on the status line.
INSTANTIATE_TEST_SUITE_P(
    Boxes, OkValidationTest,
    ::testing::Values(OkInputCase{"NoName", "", "1.2.3.4", "Please enter a server name", {Cue::Error}},
                      OkInputCase{"NoAddress", "Name", "", "Please enter a server IP", {Cue::Error}},
                      OkInputCase{"Neither", "", "", "Please enter a server IP", {Cue::Error, Cue::Error}}),
    [](const auto& info) { return std::string(info.param.label); });

// The refused OK leaves the panel in add mode, so the second OK adds "Alpha" with the address
// typed again.
TEST_F(TableCommandsTest, OkAfterAValidationMessageStillAdds) {
    commands.OpenAddPanel();
    TypeAndOk("", "4.3.2.1");
    TypeAndOk("Alpha", "4.3.2.1");

    EXPECT_EQ(Names(), (std::vector<std::string>{"Battle.net", "Alpha", "Kelmfest -GX-", "Vexmoor"}));
    EXPECT_EQ(Entries()[1].second, "4.3.2.1");
}

// A single blank counts as filled. It sorts before letters, so it lands in slot 2.
TEST_F(TableCommandsTest, BlankNameAndAddressAreAccepted) {
    AddServer(" ", " ");
    EXPECT_EQ(Entries()[1], (Entry{" ", " "}));
}

// --- Refusals of Edit and Delete ---------------------------------------------------------------

struct RefusalCase {
    const char* label;
    bool deleting;
    int highlighted;
    std::string status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class RefusalTest : public TableCommandsTest, public ::testing::WithParamInterface<RefusalCase> {};

// Row 0 is Battle.net and -1 means nothing is selected. Neither case asks a question, changes the
// highlight, rows or file, or shows the panel.
TEST_P(RefusalTest, NothingChangesButTheStatusLine) {
    view.highlighted = GetParam().highlighted;
    const std::string fileBefore = FileBytes();
    const auto rowsBefore = RowTexts();

    if (GetParam().deleting) commands.DeleteServer();
    else commands.OpenEditPanel();

    EXPECT_EQ(view.status, GetParam().status);
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::Error});
    EXPECT_TRUE(view.asked.empty());
    EXPECT_FALSE(view.visible[Control::AddPanel]);
    EXPECT_TRUE(view.visible[Control::BtnLaunchSC]);
    EXPECT_EQ(RowTexts(), rowsBefore);
    EXPECT_EQ(view.highlighted, GetParam().highlighted);
    EXPECT_EQ(FileBytes(), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(EditAndDelete, RefusalTest,
                         ::testing::Values(RefusalCase{"EditBattleNet", false, 0, "Can not edit Battle.net"},
                                           RefusalCase{"EditNothing", false, -1, "Select a server first"},
                                           RefusalCase{"DeleteBattleNet", true, 0, "Can not delete Battle.net"},
                                           RefusalCase{"DeleteNothing", true, -1, "Select a server first"}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Editing -----------------------------------------------------------------------------------

TEST_F(TableCommandsTest, EditFillsTheBoxesAndOpensThePanelInEditMode) {
    // Editing row 2 fills the boxes from slot 3 of the record.
    view.highlighted = 2;
    commands.OpenEditPanel();

    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    EXPECT_EQ(view.status, "Edit Starcraft Server");
    EXPECT_EQ(view.nameBox, "Vexmoor");
    EXPECT_EQ(view.ipBox, store.record().ServerIP[2].str());
    EXPECT_EQ(commands.Editor().mode, PanelMode::Edit);
    EXPECT_TRUE(view.visible[Control::AddPanel]);
    EXPECT_FALSE(view.visible[Control::BtnLaunchSC]);
}

// Editing does not re-sort, so "Aaron" stays in slot 3. There is one click cue for opening and one
// for OK, and OK clears the highlight.
TEST_F(TableCommandsTest, EditKeepsTheSlotEvenWhenTheNameSortsEarlier) {
    EditRow(2, "Aaron", "9.8.7.6");

    EXPECT_EQ(Entries(), (std::vector<Entry>{{"Battle.net", store.record().ServerIP[0].str()},
                                             {"Kelmfest -GX-", store.record().ServerIP[1].str()},
                                             {"Aaron", "9.8.7.6"}}));
    EXPECT_EQ(EntriesOf(FileRecord()), Entries());
    EXPECT_EQ(view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::ButtonClick}));
    EXPECT_FALSE(view.visible[Control::AddPanel]);
    EXPECT_TRUE(view.visible[Control::BtnLaunchSC]);
    EXPECT_EQ(view.highlighted, -1);
}

// The slot to change is fixed when the panel opens. Moving the highlight to row 1 or to none
// before OK still edits slot 3 on both passes.
TEST_F(TableCommandsTest, EditTargetIsTheRowEditOpenedThePanelFor) {
    for (int highlightAtOk : {1, -1}) {
        SCOPED_TRACE(highlightAtOk);
        const std::string kelmfest = store.record().ServerName[1].str();
        view.highlighted = 2;
        commands.OpenEditPanel();
        view.highlighted = highlightAtOk;
        TypeAndOk("Moved " + std::to_string(highlightAtOk), "m.example");

        EXPECT_EQ(store.record().ServerName[1].str(), kelmfest);
        EXPECT_EQ(store.record().ServerName[2].str(), "Moved " + std::to_string(highlightAtOk));
    }
}

// Once renamed, "Vexmoor" no longer names any row, so the current server falls back and is saved.
// Row 0 is then marked.
TEST_F(TableCommandsTest, RenamingTheCurrentServerFallsBackToBattleNetDefault) {
    MakeCurrent("Vexmoor");
    EditRow(2, "Vexmoor II", store.record().ServerIP[2].str());

    EXPECT_EQ(store.record().CurrentServer.str(), "Battle.net (Default)");
    EXPECT_EQ(FileRecord().CurrentServer.str(), "Battle.net (Default)");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{0});
    EXPECT_EQ(view.status, kCurrentPrefix + "Battle.net (Default)");
    EXPECT_FALSE(std::filesystem::exists(prefix.systemReg()));
}

// The name still matches after only the address changes, so the current server and its mark on row
// 2 stay.
TEST_F(TableCommandsTest, ChangingOnlyTheCurrentServersAddressKeepsItsMark) {
    MakeCurrent("Vexmoor");
    EditRow(2, "Vexmoor", "new.example");

    EXPECT_EQ(store.record().ServerIP[2].str(), "new.example");
    EXPECT_EQ(store.record().CurrentServer.str(), "Vexmoor");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{2});
}

// Cancel gives one click cue and restores the status line. Unlike OK, it keeps the highlight on
// row 2, and nothing is stored in the record or the file.
TEST_F(TableCommandsTest, CancelAfterEditStoresNothingAndKeepsTheList) {
    MakeCurrent("Kelmfest -GX-");
    view.highlighted = 2;
    commands.OpenEditPanel();
    view.nameBox = "Changed";
    view.ipBox = "changed.example";
    const std::string fileBefore = FileBytes();
    view.cues.clear();

    commands.CancelPanel();

    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    EXPECT_FALSE(view.visible[Control::AddPanel]);
    EXPECT_TRUE(view.visible[Control::BtnLaunchSC]);
    EXPECT_EQ(view.status, kCurrentPrefix + "Kelmfest -GX-");
    EXPECT_EQ(view.highlighted, 2);
    EXPECT_EQ(view.checkedRows(), std::vector<int>{1});
    EXPECT_EQ(store.record().ServerName[2].str(), "Vexmoor");
    EXPECT_EQ(FileBytes(), fileBefore);
}

// --- Deleting ----------------------------------------------------------------------------------

TEST_F(TableCommandsTest, DeleteClosesTheGapMovingEachAddressWithItsName) {
    // "Wex" and "Xan" sort after "Vexmoor", which gives five entries. Deleting row 2 shifts both
    // up with their addresses, and slots 5 to 10 end empty on disk.
    AddServer("Wex", "w.example");
    AddServer("Xan", "x.example");
    const auto before = Entries();
    ASSERT_EQ(before.size(), 5u);
    view.highlighted = 2;
    view.answers = {Answer::Yes};
    view.cues.clear();

    commands.DeleteServer();

    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0].kind, Question::Confirm);
    EXPECT_EQ(view.asked[0].text, "Delete Vexmoor?");
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    const std::vector<Entry> expected{before[0], before[1], before[3], before[4]};
    EXPECT_EQ(Entries(), expected);
    const TServerRecord onDisk = FileRecord();
    EXPECT_EQ(EntriesOf(onDisk), expected);
    for (int i = 4; i < kSlots; ++i) {
        EXPECT_EQ(onDisk.ServerName[i].length, 0) << "slot " << i + 1;
        EXPECT_EQ(onDisk.ServerIP[i].length, 0) << "slot " << i + 1;
    }
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.highlighted, -1);
}

// Row 9 holds "Vexmoor" after the ten adds. Deleting it frees slot 10, where "zz", sorting after
// every other name, then lands.
TEST_F(TableCommandsTest, DeletingTheLastOfTenLeavesNineAndAddWorksAgain) {
    for (char c = 'A'; c <= 'G'; ++c) AddServer(std::string("Srv ") + c, std::string(1, c) + ".example");
    view.highlighted = 9;
    view.answers = {Answer::Yes};
    commands.DeleteServer();

    EXPECT_EQ(view.RowCount(), 9);
    EXPECT_TRUE(store.record().ServerName[9].empty());
    EXPECT_TRUE(store.record().ServerIP[9].empty());
    AddServer("zz", "z.example");
    EXPECT_EQ(store.record().ServerName[9].str(), "zz");
}

TEST_F(TableCommandsTest, DeletingTheCurrentServerFallsBackToBattleNetDefault) {
    MakeCurrent("Vexmoor");
    view.highlighted = 2;
    view.answers = {Answer::Yes};
    commands.DeleteServer();

    EXPECT_EQ(FileRecord().CurrentServer.str(), "Battle.net (Default)");
    EXPECT_EQ(view.checkedRows(), std::vector<int>{0});
}

// "No" and a closed question both leave everything as it was, including a status line set before
// the call.
TEST_F(TableCommandsTest, DeleteNotAnsweredYesChangesNothing) {
    for (Answer answer : {Answer::No, Answer::Closed}) {
        SCOPED_TRACE(static_cast<int>(answer));
        view.highlighted = 1;
        view.status = "before";
        view.answers = {answer};
        const std::string fileBefore = FileBytes();
        const auto rowsBefore = RowTexts();

        commands.DeleteServer();

        EXPECT_EQ(view.asked.back().text, "Delete Kelmfest -GX-?");
        EXPECT_EQ(view.status, "before");
        EXPECT_EQ(view.highlighted, 1);
        EXPECT_EQ(RowTexts(), rowsBefore);
        EXPECT_EQ(FileBytes(), fileBefore);
    }
}

// --- Reset -------------------------------------------------------------------------------------

TEST_F(TableCommandsTest, ResetAnsweredCancelKeepsTheRecordButRebuildsTheList) {
    AddServer("Alpha", "a.example");
    MakeCurrent("Alpha");
    view.highlighted = 1;
    view.status = "before";
    view.answers = {Answer::Cancel};
    const std::string fileBefore = FileBytes();

    commands.ResetServers();

    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0].kind, Question::Warning);
    EXPECT_EQ(view.asked[0].text, "This will reset ALL servers!");
    EXPECT_EQ(FileBytes(), fileBefore);
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.highlighted, -1);
    EXPECT_EQ(view.checkedRows(), std::vector<int>{1});
    EXPECT_EQ(view.status, kCurrentPrefix + "Alpha");
    EXPECT_TRUE(view.cues.empty());
}

// OK restores the factory slots and paths, including the changed game and cache paths. The current
// server becomes "Battle.net", not the fallback text, so the list shows three rows with row 0
// marked.
TEST_F(TableCommandsTest, ResetAnsweredOkRestoresTheFactoryRecord) {
    const TServerRecord factory = store.record();
    AddServer("Alpha", "a.example");
    store.record().StarcraftExe.assign("D:\\Games\\sc.exe");
    store.record().BnCacheFile.assign("D:\\Games\\bncache.dat");
    MakeCurrent("Alpha");
    view.answers = {Answer::Ok};

    commands.ResetServers();

    const TServerRecord onDisk = FileRecord();
    EXPECT_EQ(EntriesOf(onDisk), EntriesOf(factory));
    EXPECT_EQ(onDisk.StarcraftExe.str(), factory.StarcraftExe.str());
    EXPECT_EQ(onDisk.BnCacheFile.str(), factory.BnCacheFile.str());
    EXPECT_EQ(onDisk.CurrentServer.str(), "Battle.net");
    EXPECT_EQ(view.RowCount(), 3);
    EXPECT_EQ(view.checkedRows(), std::vector<int>{0});
    EXPECT_EQ(view.status, kCurrentPrefix + "Battle.net");
    EXPECT_TRUE(view.cues.empty());
    EXPECT_FALSE(std::filesystem::exists(prefix.systemReg()));
}

// An existing server file that cannot be opened: the record starts empty and nothing is written
// over the file until the user confirms a reset.
TEST(TableCommandsUnreadableFile, OnlyAConfirmedResetReplacesIt) {
    // The file is filled with kRecordSize copies of one byte, and opening it is made to fail.
    // Failures are then switched off so that a confirmed reset can save. Cancel keeps the file's
    // bytes and shows no rows. OK writes a new record of the same size and shows the three factory
    // rows.
    for (Answer answer : {Answer::Cancel, Answer::Ok}) {
        SCOPED_TRACE(static_cast<int>(answer));
        test::TempPrefix prefix;
        const std::string foreign(kRecordSize, '\x5A');
        test::WriteFile(prefix.serverFile(), foreign);
        test::FakeFileOps ops;
        ops.fail = test::FakeFileOps::Step::OpenExisting;
        ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat", ops);
        store.OpenServerFile();
        ops.fail = test::FakeFileOps::Step::None;
        FakeView view;
        view.answers = {answer};
        const platform::Prefix winePrefix(prefix.root());
        std::vector<platform::StartCommand> started;
        test::RecordingStarter starter(&started);

        Commands(store, winePrefix, view, nullptr, starter).ResetServers();

        if (answer == Answer::Ok) {
            EXPECT_EQ(test::ReadFile(prefix.serverFile()).size(), kRecordSize);
            EXPECT_NE(test::ReadFile(prefix.serverFile()), foreign);
            EXPECT_EQ(view.RowCount(), 3);
            EXPECT_EQ(view.checkedRows(), std::vector<int>{0});
        } else {
            EXPECT_EQ(test::ReadFile(prefix.serverFile()), foreign);
            EXPECT_EQ(view.RowCount(), 0);
        }
    }
}

}  // namespace
}  // namespace tolvane
