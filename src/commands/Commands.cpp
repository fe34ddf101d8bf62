/*
 * Carries out the player's commands on the server table, the game's registry choice and its files.
 * It goes through ServerStore for the record and its file, Prefix for the Wine prefix, and
 * MainView for everything shown. A command that changes the table first calls ReadAgainIfChanged;
 * when the file was read again, FindEntry finds the entry again by the name and address captured
 * before, and TellTableChanged reports when it is gone. Every save's SaveFailure reaches
 * TellNotSaved, paired by FirstOf with the one RefreshServerList may cause by falling back to
 * Battle.net. Start must run first: it sets othersPrefix_, which RefusedInOthersPrefix checks for
 * the commands that write.
 */
#include "commands/Commands.h"

#include "commands/ServerList.h"
#include "game/CurrentServer.h"
#include "game/GameFiles.h"
#include "platform/Cp1252.h"
#include "platform/WineProgram.h"
#include "store/ServerTable.h"
#include "store/Uninstall.h"

namespace tolvane {
namespace {

// What Play Starcraft says when there is no Wine to run the game with.
std::string WineMissingText(const platform::WineProgram& wine) {
    // A Wine named by a variable is reported by that name, converted because the texts shown are
    // Windows-1252; any other source means none was found, and the install hint is shown instead.
    if (wine.source == platform::WineProgram::Source::Variable)
        return "Starcraft can not start: Wine was not found at " + platform::Cp1252FromUtf8(wine.named) + ".";
    return kWineNotInstalled;
}

// Names the file that was found, or, when there is none, the name that was asked for.
std::string WineFailedText(const platform::WineProgram& wine) {
    return "Starcraft can not start: " + platform::Cp1252FromUtf8(wine.file.value_or(wine.named)) +
           " could not be started.";
}

// The text with its {} replaced by the value.
std::string Filled(const char* text, const std::string& value) {
    // Only the first {} is replaced; a text without one comes back unchanged.
    std::string filled = text;
    if (const std::size_t at = filled.find("{}"); at != std::string::npos) filled.replace(at, 2, value);
    return filled;
}

// The first of two saves' failures: the one that left the change unsaved.
SaveFailure FirstOf(SaveFailure first, SaveFailure second) { return first != SaveFailure::None ? first : second; }

}  // namespace

// Only references are held, so all five objects must outlive Commands; ping may be null.
Commands::Commands(ServerStore& store, const platform::Prefix& prefix, MainView& view, PingComponent* ping,
                   platform::ProgramStarter& starter)
    : store_(store), prefix_(prefix), view_(view), ping_(ping), starter_(starter) {}

void Commands::Refuse(const char* message) {
    view_.PlayCue(Cue::Error);
    view_.SetStatus(message);
}

// Row 0 is always Battle.net's slot 1, so row r maps to slot r + 1 and the result is 2..kSlots; 0
// means refused, with the message already on the status line. For example, row 3 gives slot 4,
// read at index 3 of the record's arrays.
int Commands::HighlightedEditableSlot(const char* battleNetRefusal) {
    const int row = view_.HighlightedRow();
    if (row == 0) {
        Refuse(battleNetRefusal);
        return 0;
    }
    if (row < 0 || row >= kSlots) {
        Refuse(kSelectServerFirst);
        return 0;
    }
    return row + 1;
}

void Commands::HidePanel() {
    view_.SetVisible(Control::AddPanel, false);
    view_.SetVisible(Control::BtnLaunchSC, true);
}

// True only when the file changed and Reload succeeded; callers take false to mean the record is
// as before, and they keep the slot they had.
bool Commands::ReadAgainIfChanged() { return store_.ChangedOnDisk() && store_.Reload(); }

int Commands::FindEntry(const std::string& name, const std::string& address, int hint) const {
    const TServerRecord& record = store_.record();
    const auto is = [&](int slot) {
        return slot >= 1 && slot <= kSlots && record.ServerName[slot - 1] == name &&
               record.ServerIP[slot - 1] == address;
    };
    // The hint is tried first, so an unchanged table finds the entry where it was; the scan then
    // stops at the first empty name, as the list does, so the first match among duplicates wins.
    if (is(hint)) return hint;
    for (int slot = 1; slot <= kSlots && !record.ServerName[slot - 1].empty(); ++slot)
        if (is(slot)) return slot;
    return 0;
}

// The list is rebuilt before the cue and the box, so the box shows over the newer table.
void Commands::TellTableChanged() {
    RefreshServerList(store_, view_);
    view_.PlayCue(Cue::Error);
    view_.Ask(Question::WarningOkOnly, kTableChangedOutside);
}

// None returns before the cue, so any command can pass its result here unchecked.
void Commands::TellNotSaved(SaveFailure failure) {
    const char* text = nullptr;
    switch (failure) {
    case SaveFailure::None: return;
    case SaveFailure::ReadOnly: text = kNotSavedReadOnly; break;
    case SaveFailure::NoRights: text = kNotSavedNoRights; break;
    case SaveFailure::DiskFull: text = kNotSavedDiskFull; break;
    case SaveFailure::Other: text = kNotSavedOther; break;
    }
    view_.PlayCue(Cue::Error);
    // The store's Windows path fills the {} of the chosen text.
    view_.Ask(Question::WarningOkOnly, Filled(text, store_.windowsPath()));
}

bool Commands::RefusedInOthersPrefix() {
    if (othersPrefix_) Refuse(kCannotChangeOthersPrefix);
    return othersPrefix_;
}

// ---- start-up and the game's choice ----

void Commands::Start() {
    if (prefix_.OwnedByAnotherUser()) {
        // Wine refuses such a prefix, and nothing in it is ours to write: the server file is
        // not even opened, so that no save can reach it.
        othersPrefix_ = true;
        RefreshServerList(store_, view_);
        view_.PlayCue(Cue::Error);
        view_.Ask(Question::WarningOkOnly,
                  Filled(kPrefixOfAnotherUser, platform::Cp1252FromUtf8(prefix_.root().string())));
        return;
    }
    // The server file is opened first, because the registry match and the list both work on the
    // record it loads.
    store_.OpenServerFile();
    // Leftovers of cut-short registry writes are cleared before the registry is read.
    RemoveLeftoversOfChoices(prefix_);
    // This only sets CurrentServer; the refresh after it checks that row or, when nothing matches,
    // falls back to Battle.net and saves.
    MatchRegistryServer();
    RefreshServerList(store_, view_);
}

void Commands::MatchRegistryServer() {
    std::string chosen;
    // The read runs aside because it may wait for Wine; with no value, chosen stays empty and
    // matches only a slot whose address is empty.
    view_.RunAside([&] { chosen = ReadServerChoice(prefix_); });
    TServerRecord& record = store_.record();
    // Every slot is compared, so the last of several slots with that address wins.
    for (int k = 0; k < kSlots && !record.ServerName[k].empty(); ++k) {
        if (record.ServerIP[k] == chosen) record.CurrentServer.assign(record.ServerName[k].str());
    }
}

void Commands::ChooseServer() {
    if (RefusedInOthersPrefix()) return;
    TServerRecord& record = store_.record();
    const int rows = view_.RowCount();
    const int highlighted = view_.HighlightedRow();
    // The re-read path is taken only for a highlight on a row backed by a slot; otherwise, or when
    // the file is unchanged, the loop below handles it.
    if (highlighted >= 0 && highlighted < rows && highlighted < kSlots) {
        // The server as the list shows it, to be found again where another program changed
        // the table since.
        const std::string name = view_.RowText(highlighted);
        const std::string address = record.ServerIP[highlighted].str();
        if (ReadAgainIfChanged()) {
            // Highlighted row r is slot r + 1, which FindEntry tries first.
            const int slot = FindEntry(name, address, highlighted + 1);
            if (slot == 0) {
                TellTableChanged();
                return;
            }
            // The registry is written before the record is saved, so the game gets the choice even
            // when the save fails.
            view_.RunAside([&] { WriteServerChoice(prefix_, address); });
            record.CurrentServer.assign(name);
            const SaveFailure failure = store_.SaveServerFile();
            // FirstOf keeps this save's own failure over the fallback save's: ReadOnly then Other
            // tells ReadOnly, and the refresh's failure counts only when the first is None.
            TellNotSaved(FirstOf(failure, RefreshServerList(store_, view_)));
            return;
        }
    }
    SaveFailure failure = SaveFailure::None;
    // Unchecks every other row and checks the highlighted one; with no highlight in range, nothing
    // is checked, written or saved, yet the status still shows the record's current server. A
    // highlighted row beyond the slots writes an empty address.
    for (int i = 0; i < rows; ++i) {
        if (i != highlighted) {
            view_.SetChecked(i, false);
            continue;
        }
        const std::string address = i < kSlots ? record.ServerIP[i].str() : std::string();
        view_.RunAside([&] { WriteServerChoice(prefix_, address); });
        view_.SetChecked(i, true);
        record.CurrentServer.assign(view_.RowText(i));
        failure = store_.SaveServerFile();
    }
    view_.SetStatus(CurrentServerText(record));
    TellNotSaved(failure);
}

// ---- the server table ----

void Commands::OpenAddPanel() {
    if (RefusedInOthersPrefix()) return;
    // More than kSlots - 1 rows means every slot already has a row.
    if (view_.RowCount() > kSlots - 1) {
        Refuse(kTooManyServers);
        return;
    }
    view_.PlayCue(Cue::ButtonClick);
    view_.SetVisible(Control::BtnLaunchSC, false);
    view_.SetStatus(kAddServerTitle);
    view_.SetNameBoxText("");
    view_.SetIpBoxText("");
    // editSlot 0 marks that no slot is being edited.
    editor_.mode = PanelMode::Add;
    editor_.editSlot = 0;
    view_.SetVisible(Control::AddPanel, true);
}

void Commands::OpenEditPanel() {
    if (RefusedInOthersPrefix()) return;
    const int slot = HighlightedEditableSlot(kCannotEditBattleNet);
    if (slot == 0) return;
    view_.PlayCue(Cue::ButtonClick);
    view_.SetStatus(kEditServerTitle);
    view_.SetNameBoxText(store_.record().ServerName[slot - 1].str());
    view_.SetIpBoxText(store_.record().ServerIP[slot - 1].str());
    // The name and address are kept with the slot so that SavePanel can find the entry again if
    // the file is read again.
    editor_.mode = PanelMode::Edit;
    editor_.editSlot = slot;
    editor_.editName = store_.record().ServerName[slot - 1].str();
    editor_.editAddress = store_.record().ServerIP[slot - 1].str();
    view_.SetVisible(Control::AddPanel, true);
    view_.SetVisible(Control::BtnLaunchSC, false);
}

void Commands::SavePanel() {
    const std::string name = view_.NameBoxText();
    const std::string address = view_.IpBoxText();
    // Both refusals run, so with both boxes empty two cues play and the status line ends on the IP
    // text.
    if (name.empty()) Refuse(kEnterServerName);
    if (address.empty()) Refuse(kEnterServerIp);
    if (name.empty() || address.empty()) return;

    // The file is read again before any slot is picked, so an add or an edit lands in the newer
    // table.
    const bool reread = ReadAgainIfChanged();
    TServerRecord& record = store_.record();
    if (editor_.mode == PanelMode::Add) {
        const int slot = FirstEmptySlot(record);
        if (slot == 0) {
            // A table whose list hides filled slots, or one another program filled meanwhile:
            // nothing is overwritten.
            if (reread) RefreshServerList(store_, view_);
            Refuse(kTooManyServers);
            return;
        }
        view_.PlayCue(Cue::ButtonClick);
        InsertInNameOrder(record, slot, name, address);
    } else {
        // Without a re-read, the slot fixed when OpenEditPanel ran is used as it is.
        int slot = editor_.editSlot;
        if (reread) {
            slot = FindEntry(editor_.editName, editor_.editAddress, slot);
            // Below 2 means either not found or Battle.net's slot, and neither may be edited; the
            // panel is hidden before the box.
            if (slot < 2) {
                HidePanel();
                TellTableChanged();
                return;
            }
        }
        view_.PlayCue(Cue::ButtonClick);
        // The range check keeps a zero or stale editSlot from reaching ReplaceEntry, while the
        // save below still runs.
        if (slot >= 2 && slot <= kSlots) ReplaceEntry(record, slot, name, address);
    }
    const SaveFailure failure = store_.SaveServerFile();
    // The panel is hidden before any box about a failed save.
    HidePanel();
    TellNotSaved(FirstOf(failure, RefreshServerList(store_, view_)));
}

void Commands::CancelPanel() {
    view_.PlayCue(Cue::ButtonClick);
    HidePanel();
    view_.SetStatus(CurrentServerText(store_.record()));
}

void Commands::DeleteServer() {
    if (RefusedInOthersPrefix()) return;
    const int slot = HighlightedEditableSlot(kCannotDeleteBattleNet);
    if (slot == 0) return;
    view_.PlayCue(Cue::ButtonClick);
    // Name and address are captured before the confirmation box, while the file still matches the
    // list.
    const std::string name = store_.record().ServerName[slot - 1].str();
    const std::string address = store_.record().ServerIP[slot - 1].str();
    // The box names the row as the list shows it, at index slot - 1.
    if (view_.Ask(Question::Confirm, "Delete " + view_.RowText(slot - 1) + "?") != Answer::Yes) return;
    if (ReadAgainIfChanged()) {
        const int found = FindEntry(name, address, slot);
        if (found < 2) {
            TellTableChanged();
            return;
        }
        DeleteEntry(store_.record(), found);
    } else {
        DeleteEntry(store_.record(), slot);
    }
    const SaveFailure failure = store_.SaveServerFile();
    TellNotSaved(FirstOf(failure, RefreshServerList(store_, view_)));
}

void Commands::ResetServers() {
    if (RefusedInOthersPrefix()) return;
    SaveFailure failure = SaveFailure::None;
    // Only Ok counts; any other answer leaves the file alone, yet the list is still rebuilt and
    // may save a Battle.net fallback.
    if (view_.Ask(Question::Warning, kResetQuestion) == Answer::Ok) {
        // Confirmed, the factory table replaces whatever the file holds now.
        store_.AllowOverwrite();
        failure = store_.WriteDefaultServers();
    }
    TellNotSaved(FirstOf(failure, RefreshServerList(store_, view_)));
}

// ---- the game's files ----

Commands::ResolvedPath Commands::ResolveStoredPath(PathString& field, const char* name, bool onlyThatName) {
    // A field naming an existing file is used without a search or a save; with onlyThatName, it
    // must also name the file asked for.
    if (WindowsFileExists(prefix_, field.str()) && (!onlyThatName || NamesFile(field.str(), name)))
        return {field.str(), true};
    std::string found;
    view_.RunAside([&] { found = FindFileOnFixedDrives(prefix_, name); });
    // A found path longer than the field returns before the file is read again or the field is
    // touched.
    if (found.size() > PathString::kMax) return {found, false};
    ReadAgainIfChanged();  // the field lives in the record, which keeps its place
    field.assign(found);
    // An empty result clears the field and is saved too; callers test path.empty().
    return {found, true, store_.SaveServerFile()};
}

void Commands::PlayStarcraft() {
    view_.PlayCue(Cue::ButtonClick);
    // Wine refuses to run another user's prefix.
    if (othersPrefix_) {
        Refuse(kCannotPlayInOthersPrefix);
        return;
    }
    // The field is passed by reference into the record, so a search result is stored in
    // StarcraftExe itself.
    const ResolvedPath game = ResolveStoredPath(store_.record().StarcraftExe, kStarcraftExeName);
    if (game.path.empty()) {
        Refuse(kStarcraftNotFound);
        return;
    }
    // The search's result is not lost on the player: the game starts all the same.
    TellNotSaved(game.notSaved);
    GameStart started = GameStart::Failed;
    // This runs aside because starting the game may wait for Wine.
    view_.RunAside([&] { started = StartGame(prefix_, game.path, starter_); });
    switch (started) {
    case GameStart::Started:
        // The too-long note appears only when the game started; each failure puts a refusal on the
        // status line or shows a box.
        if (!game.remembered) view_.SetStatus(kStarcraftPathTooLong);
        break;
    case GameStart::NotAWindowsProgram: Refuse(kStarcraftNotFound); break;
    case GameStart::WineMissing:
        view_.PlayCue(Cue::Error);
        // ChooseWine is called again here only to build the text.
        view_.Ask(Question::WarningOkOnly, WineMissingText(platform::ChooseWine()));
        break;
    case GameStart::Wine32Missing:
        view_.PlayCue(Cue::Error);
        view_.Ask(Question::WarningOkOnly, kWine32Missing);
        break;
    case GameStart::Failed:
        view_.PlayCue(Cue::Error);
        view_.Ask(Question::WarningOkOnly, WineFailedText(platform::ChooseWine()));
        break;
    }
}

void Commands::DeleteCache() {
    if (RefusedInOthersPrefix()) return;
    // The command is there to delete the game's cache file, and players share server files: a
    // stored path naming any other file (a document of the player's, say) is never deleted.
    const ResolvedPath cache = ResolveStoredPath(store_.record().BnCacheFile, kBnCacheName, true);
    if (cache.path.empty()) {
        Refuse(kBnCacheNotFound);
        return;
    }
    // A path the prefix cannot resolve deletes nothing, with no message of its own; the too-long
    // note and any save failure are still told.
    if (const std::optional<std::filesystem::path> host = prefix_.resolve(cache.path)) {
        const std::filesystem::path root = prefix_.root();
        DeleteCacheFile(*host, {store_.path(), root / "system.reg", root / "user.reg", root / "userdef.reg"});
    }
    if (!cache.remembered) view_.SetStatus(kBnCachePathTooLong);
    TellNotSaved(cache.notSaved);
}

// ---- about and uninstall ----

void Commands::ShowAbout() {
    // No cue here, unlike CloseAbout.
    view_.SetVisible(Control::AboutPanel, true);
    view_.SetVisible(Control::BtnLaunchSC, false);
    view_.SetVisible(Control::BtnAboutOK, true);
}

void Commands::CloseAbout() {
    view_.PlayCue(Cue::ButtonClick);
    view_.SetVisible(Control::AboutPanel, false);
    view_.SetVisible(Control::BtnAboutOK, false);
    view_.SetVisible(Control::BtnLaunchSC, true);
}

bool Commands::Uninstall() {
    if (RefusedInOthersPrefix()) return false;
    if (view_.Ask(Question::Warning, kUninstallQuestion) != Answer::Ok) return false;
    // The server file is closed before the data files are deleted.
    store_.CloseServerFile();
    DeleteDataFiles(prefix_);
    // True only when the last box is answered Ok.
    return view_.Ask(Question::WarningOkOnly, kUninstallDone) == Answer::Ok;
}

}  // namespace tolvane
