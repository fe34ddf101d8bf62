/*
 * Checks that RefreshServerList rebuilds the view's rows from the slots of the store's record and
 * marks each row whose name equals the current server exactly. It also clears the highlight and
 * writes the status line. When no shown row matches, it replaces the current server with the
 * fallback name and saves once. Each table case builds its own record in a fresh prefix, calls the
 * refresh and compares rows, marks, current server, save count and status. A second test pins the
 * status text's length and how a long name is cut.
 */
#include <gtest/gtest.h>

#include "FakeFileOps.h"
#include "FakeView.h"
#include "TempPrefix.h"
#include "commands/ServerList.h"

using namespace tolvane;
using tolvane::test::FakeFileOps;
using tolvane::test::FakeView;
using tolvane::test::TempPrefix;

namespace {

// One table row: the names for slots 1 and up, the current server before the refresh, the row
// texts and zero-based checked rows expected, the current server after, and whether exactly one
// save must happen.
struct ListCase {
    const char* what;
    std::vector<std::string> names;  // slots 1.. in order; "" leaves a slot empty
    std::string current;
    std::vector<std::string> rows;
    // Zero-based row indexes, so a current server in slot 3 is expected as {2}.
    std::vector<int> checked;
    std::string currentAfter;
    bool saved;
};

}  // namespace

TEST(RefreshServerList, RowsMarksFallbackAndStatus) {
    const std::string fallback = "Battle.net (Default)";
    const std::vector<std::string> three = {"Battle.net", "Kelmfest -GX-", "Vexmoor"};
    // Battle.net plus S2 through S10 fills all ten slots, so "S10" must be marked at row 9.
    std::vector<std::string> ten = {"Battle.net"};
    for (int k = 2; k <= 10; ++k) ten.push_back("S" + std::to_string(k));

    // Matching is exact, so a difference in letter case or a trailing blank falls back and saves.
    // A current server that is already the fallback text is still rewritten and saved when no row
    // carries that name. A slot named like the fallback is simply marked, and nothing is saved.
    const ListCase cases[] = {
        {"current is slot 3", three, "Vexmoor", three, {2}, "Vexmoor", false},
        {"letter case differs", three, "vexmoor", three, {0}, fallback, true},
        {"trailing blank", three, "Vexmoor ", three, {0}, fallback, true},
        {"already the fallback", three, fallback, three, {0}, fallback, true},
        {"factory default", three, "Battle.net", three, {0}, "Battle.net", false},
        {"two slots share the name",
         {"Battle.net", "Twin", "Other", "Twin"},
         "Twin",
         {"Battle.net", "Twin", "Other", "Twin"},
         {1, 3},
         "Twin",
         false},
        {"ten slots", ten, "S10", ten, {9}, "S10", false},
        {"a gap hides the later slots",
         {"Battle.net", "Kelmfest -GX-", "", "Hidden"},
         "Hidden",
         {"Battle.net", "Kelmfest -GX-"},
         {0},
         fallback,
         true},
        {"a user's slot named like the fallback",
         {"Battle.net", fallback},
         fallback,
         {"Battle.net", fallback},
         {1},
         fallback,
         false},
        // A damaged file without slot 1: nothing to mark, and nothing written over it.
        {"slot 1 empty", {"", "Orphan"}, "Orphan", {}, {}, "Orphan", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own prefix and file ops, so files and rename counts never carry over
        // between cases.
        TempPrefix prefix;
        FakeFileOps ops;
        ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat", ops);
        store.OpenServerFile();
        auto& r = store.record();
        // Every slot is written, so slots past the case's names are cleared. A slot gets an
        // address only when it has a name.
        for (int k = 0; k < kSlots; ++k) {
            const std::string name = k < static_cast<int>(c.names.size()) ? c.names[k] : "";
            r.ServerName[k].assign(name);
            r.ServerIP[k].assign(name.empty() ? "" : "192.0.2." + std::to_string(k + 1));
        }
        r.CurrentServer.assign(c.current);
        // Counting restarts after OpenServerFile, so only saves made by RefreshServerList count
        // toward the expected value.
        ops.renames = 0;

        FakeView view;
        // The highlight starts at row 1, so the later check for -1 proves that the refresh clears
        // it.
        view.highlighted = 1;
        RefreshServerList(store, view);

        std::vector<std::string> rows;
        for (const auto& row : view.rows) rows.push_back(row.text);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(view.checkedRows(), c.checked);
        EXPECT_EQ(view.highlighted, -1);
        EXPECT_EQ(r.CurrentServer.str(), c.currentAfter);
        // A save is seen as exactly one rename through the file ops. A case without a save must
        // see none.
        EXPECT_EQ(ops.renames, c.saved ? 1 : 0);
        EXPECT_EQ(view.status, "Current Server  \xB7  " + c.currentAfter);
    }
}

// "Current Server  " has 16 characters, plus one separator byte and two blanks, which gives 19.
// "Battle.net (Default)" adds 20, for 39 in all. A 26-letter name shows only its first 20 letters.
TEST(RefreshServerList, FallbackTextIsThirtyNineCharacters) {
    TServerRecord r{};
    r.CurrentServer.assign("Battle.net (Default)");
    EXPECT_EQ(CurrentServerText(r).size(), 39u);
    r.CurrentServer.assign("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(CurrentServerText(r), "Current Server  \xB7  ABCDEFGHIJKLMNOPQRST");
}
