/*
 * Carries out the server panel's buttons over a ServerStore's record, with a TableEditor holding
 * the panel's state between calls. BtnAddClick or BtnEditClick opens the panel and sets the mode;
 * for an edit it also fixes the slot. BtnOkClick then applies the mode to the record, saves the
 * file, hides the panel and redraws the list. BtnDeleteClick and ResetServers1Click change the
 * table directly. Each refusal plays the error cue and shows its message in the status line.
 */
#include "store/TableEditing.h"

#include <algorithm>
#include <utility>

#include "store/ServerList.h"

namespace tolvane {
namespace {

// Slot numbers are 1-based, so the index is slot - 1.
NameString& NameOf(TServerRecord& record, int slot) { return record.ServerName[slot - 1]; }
AddressString& AddressOf(TServerRecord& record, int slot) { return record.ServerIP[slot - 1]; }

void SwapSlots(TServerRecord& record, int a, int b) {
    std::swap(NameOf(record, a), NameOf(record, b));
    std::swap(AddressOf(record, a), AddressOf(record, b));
}

// The first slot whose name is empty, or 0 when all ten are filled.
int FirstEmptySlot(const TServerRecord& record) {
    for (int slot = 1; slot <= kSlots; ++slot)
        if (record.ServerName[slot - 1].empty()) return slot;
    return 0;
}

// A refusal only plays the error cue and sets the status; callers return right after it.
void Refuse(MainView& view, const char* message) {
    view.PlayCue(Cue::Error);
    view.SetStatus(message);
}

// The slot of the highlighted row, refusing Battle.net and an empty highlight.
int HighlightedEditableSlot(MainView& view, const char* battleNetRefusal) {
    // Row 0 is Battle.net in slot 1, so it gets the caller's own refusal instead of the generic
    // one.
    const int row = view.HighlightedRow();
    if (row == 0) {
        Refuse(view, battleNetRefusal);
        return 0;
    }
    // A negative row means nothing is highlighted; rows from kSlots on have no slot.
    if (row < 0 || row >= kSlots) {
        Refuse(view, kSelectServerFirst);
        return 0;
    }
    // Row r shows slot r + 1, so the result is 2..kSlots, and 0 means refused.
    return row + 1;
}

void InsertInNameOrder(TServerRecord& record, int slot, const std::string& name, const std::string& address) {
    NameOf(record, slot).assign(name);
    AddressOf(record, slot).assign(address);
    const std::string stored = NameOf(record, slot).str();
    // Stops at slot 2, so a new entry can never displace Battle.net in slot 1.
    while (slot > 2 && NameSortsBefore(stored, NameOf(record, slot - 1).str())) {
        SwapSlots(record, slot - 1, slot);
        --slot;
    }
}

// Each empty slot among 1..9, in turn, moves to the end with everything after it moving up.
void CloseGaps(TServerRecord& record) {
    // Only slots 1..9 are checked, because an empty slot 10 is already at the end.
    for (int slot = 1; slot <= kSlots - 1; ++slot) {
        if (!NameOf(record, slot).empty()) continue;
        std::rotate(record.ServerName.begin() + (slot - 1), record.ServerName.begin() + slot, record.ServerName.end());
        std::rotate(record.ServerIP.begin() + (slot - 1), record.ServerIP.begin() + slot, record.ServerIP.end());
    }
}

// Showing the launch button again undoes what BtnAddClick and BtnEditClick hid.
void HidePanel(MainView& view) {
    view.SetVisible(Control::AddPanel, false);
    view.SetVisible(Control::BtnLaunchSC, true);
}

}  // namespace

bool NameSortsBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

void BtnAddClick(TableEditor& editor, MainView& view) {
    // More than kSlots - 1 rows means all ten slots are shown, so there is no room for another.
    if (view.RowCount() > kSlots - 1) {
        Refuse(view, kTooManyServers);
        return;
    }
    view.PlayCue(Cue::ButtonClick);
    view.SetVisible(Control::BtnLaunchSC, false);
    view.SetStatus(kAddServerTitle);
    view.SetNameBoxText("");
    view.SetIpBoxText("");
    // editSlot 0 marks that no slot is fixed; in Add mode BtnOkClick finds its own slot.
    editor.mode = PanelMode::Add;
    editor.editSlot = 0;
    view.SetVisible(Control::AddPanel, true);
}

void BtnEditClick(TableEditor& editor, const ServerStore& store, MainView& view) {
    const int slot = HighlightedEditableSlot(view, kCannotEditBattleNet);
    if (slot == 0) return;
    view.PlayCue(Cue::ButtonClick);
    view.SetStatus(kEditServerTitle);
    view.SetNameBoxText(store.record().ServerName[slot - 1].str());
    view.SetIpBoxText(store.record().ServerIP[slot - 1].str());
    editor.mode = PanelMode::Edit;
    // The slot is fixed now, so BtnOkClick changes this slot even if the highlight moves while the
    // panel is open.
    editor.editSlot = slot;
    view.SetVisible(Control::AddPanel, true);
    view.SetVisible(Control::BtnLaunchSC, false);
}

void BtnOkClick(TableEditor& editor, ServerStore& store, MainView& view) {
    const std::string name = view.NameBoxText();
    const std::string address = view.IpBoxText();
    // With both fields empty, both refusals run and the IP message is the last status set.
    if (name.empty()) Refuse(view, kEnterServerName);
    if (address.empty()) Refuse(view, kEnterServerIp);
    if (name.empty() || address.empty()) return;

    TServerRecord& record = store.record();
    if (editor.mode == PanelMode::Add) {
        // An add goes to the first empty slot and then moves up into name order from there.
        const int slot = FirstEmptySlot(record);
        if (slot == 0) {
            // Only a table whose list hides filled slots gets here; nothing is overwritten.
            Refuse(view, kTooManyServers);
            return;
        }
        view.PlayCue(Cue::ButtonClick);
        InsertInNameOrder(record, slot, name, address);
    } else {
        view.PlayCue(Cue::ButtonClick);
        // Only slots 2..kSlots are changed, so a stale or zero editSlot writes nothing, yet the
        // file is still saved below.
        if (editor.editSlot >= 2 && editor.editSlot <= kSlots) {
            NameOf(record, editor.editSlot).assign(name);
            AddressOf(record, editor.editSlot).assign(address);
        }
    }
    // The record is saved before the list is redrawn from it, so the list shows what was written.
    store.SaveServerFile();
    HidePanel(view);
    RefreshServerList(store, view);
}

void BtnCancelClick(const ServerStore& store, MainView& view) {
    view.PlayCue(Cue::ButtonClick);
    HidePanel(view);
    // Cancel changes nothing in the record; the status goes back to the current server's text.
    view.SetStatus(CurrentServerText(store.record()));
}

void BtnDeleteClick(ServerStore& store, MainView& view) {
    const int slot = HighlightedEditableSlot(view, kCannotDeleteBattleNet);
    if (slot == 0) return;
    view.PlayCue(Cue::ButtonClick);
    // The question names the row as the list shows it, at row slot - 1; any answer but Yes leaves
    // the table untouched.
    if (view.Ask(Question::Confirm, "Delete " + view.RowText(slot - 1) + "?") != Answer::Yes) return;

    TServerRecord& record = store.record();
    NameOf(record, slot).clear();
    AddressOf(record, slot).clear();
    // Clearing and then closing the gap keeps the filled slots unbroken from slot 1.
    CloseGaps(record);
    store.SaveServerFile();
    RefreshServerList(store, view);
}

void ResetServers1Click(ServerStore& store, MainView& view) {
    // AllowOverwrite is called just before WriteDefaultServers; the list is redrawn whatever the
    // answer.
    if (view.Ask(Question::Warning, kResetQuestion) == Answer::Ok) {
        store.AllowOverwrite();
        store.WriteDefaultServers();
    }
    RefreshServerList(store, view);
}

}  // namespace tolvane
