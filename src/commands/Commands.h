#pragma once
// What the player can ask of the program, each command named by what it does. The window binds
// its controls to these and runs them one at a time; each works on the server table, the game's
// registry value and files and the ping through what it sees of the window (MainView), so that
// every rule is tested without one. Slow work (Wine, a search of the drives, an echo) goes
// through MainView::RunAside.
#include <cstdint>
#include <string>

#include "commands/Texts.h"
#include "ping/PingComponent.h"
#include "platform/Prefix.h"
#include "platform/ProgramStarter.h"
#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

enum class PanelMode { Add, Edit };

// What the open server panel is for. The slot an edit changes is fixed when Edit opens the
// panel, so a highlight that moves under the panel cannot redirect it.
struct TableEditor {
    PanelMode mode = PanelMode::Add;
    int editSlot = 0;  // 2..10 while editing
    // The entry as Edit found it, to find it again in a table another program changed.
    std::string editName, editAddress;
};

class Commands {
public:
    // ping may be null: then Ping does nothing.
    Commands(ServerStore& store, const platform::Prefix& prefix, MainView& view, PingComponent* ping,
             platform::ProgramStarter& starter);

    // Start-up: opens (or creates) the server file, makes the server the game reads current
    // and fills the list. Throws when the server file can be neither read nor created. A prefix
    // of another user is neither read nor written: a box says so, the list stays empty, and the
    // commands that would write into it refuse on the status line.
    void Start();
    // Reads the game's registry value and makes the last slot whose address equals it current.
    // Writes neither the value nor the server file. Throws platform::RegistryError when the
    // value cannot be read as text.
    void MatchRegistryServer();

    // The list's check box (or a double click): the highlighted server becomes the game's.
    // Throws platform::RegistryError when the value cannot be written.
    void ChooseServer();

    // « Add » and « Edit »: open the server panel, empty or with the highlighted entry.
    void OpenAddPanel();
    void OpenEditPanel();
    // The panel's OK: adds the entry in name order, or changes the edited one, and saves.
    void SavePanel();
    // The panel's Cancel.
    void CancelPanel();
    // « Delete »: asks, then deletes the highlighted entry and saves.
    void DeleteServer();
    // Reset Servers: asks, then puts back the factory table.
    void ResetServers();

    // Play Starcraft: starts the game, searching the fixed drives when its stored path is stale.
    void PlayStarcraft();
    // Delete B.net Cache: deletes the cache file, searching for it when its stored path is stale.
    void DeleteCache();

    // « Ping »: starts the lookup of the highlighted server's address, hiding « Ping » until it
    // is done. A PingError from a lookup that cannot start escapes, « Ping » shown again.
    void PingServer();
    // The lookup's answer: shows « Ping » again; on success sends one echo.
    void PingLookupDone(std::uint16_t error);
    // The echo's reply: rates the round trip on the status line.
    void ShowEchoReply(std::int32_t replies);

    // About: shows the about panel; its OK hides it again.
    void ShowAbout();
    void CloseAbout();

    // Uninstall Tolvane: asks, closes the server file, deletes the data files and tells the
    // player to delete the program. Returns whether the program should now end.
    bool Uninstall();

    const TableEditor& Editor() const { return editor_; }

    // A stored path resolved: the file to use, and whether the field now names it.
    struct ResolvedPath {
        std::string path;        // Windows-1252; empty when nothing was found
        bool remembered = true;  // false: the path found does not fit the field, which kept its old path
        SaveFailure notSaved = SaveFailure::None;  // why the path found is not in the file
    };
    // Leaves a field that names a file alone; otherwise searches the fixed drives for name,
    // stores the result (empty when nothing was found) and saves. A path found that is longer
    // than the field is used but not stored: cut, it would name nothing. With onlyThatName, a
    // field naming a file of another name counts as naming none. Play Starcraft and Delete
    // B.net Cache both go through it.
    ResolvedPath ResolveStoredPath(PathString& field, const char* name, bool onlyThatName = false);

private:
    // The slot of the highlighted row, refusing Battle.net and an empty highlight.
    int HighlightedEditableSlot(const char* battleNetRefusal);
    void Refuse(const char* message);
    void HidePanel();
    // Reads the server file again when another program changed it since it was read or written
    // here, so that the player's change is made to the newer table. True when it did.
    bool ReadAgainIfChanged();
    // The slot of the entry of that name and address, preferring `hint`; 0 when there is none.
    int FindEntry(const std::string& name, const std::string& address, int hint) const;
    // The player's change no longer applies to the table another program wrote: the list shows
    // that table, and a box says why nothing was done.
    void TellTableChanged();
    // A save of this command failed: after the error cue, a box says why, once; the change
    // stays in the list and in the record, for the next save to write.
    void TellNotSaved(SaveFailure failure);
    // True, with the refusal on the status line, when the prefix is another user's.
    bool RefusedInOthersPrefix();

    ServerStore& store_;
    const platform::Prefix& prefix_;
    MainView& view_;
    PingComponent* ping_;
    platform::ProgramStarter& starter_;
    TableEditor editor_;
    bool othersPrefix_ = false;  // Start found the prefix's folder another user's
};

}  // namespace tolvane
