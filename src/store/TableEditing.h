#pragma once
// Adding, editing, deleting and resetting servers: the logic behind BtnAdd, BtnEdit, BtnOk,
// BtnCancel, BtnDelete and the Reset Servers menu item. None of them writes the registry.
#include <string>

#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

enum class PanelMode { Add, Edit };

// What the open server panel is for. The slot an edit changes is fixed when Edit opens the
// panel, so a highlight that moves under the panel cannot redirect it.
struct TableEditor {
    PanelMode mode = PanelMode::Add;
    int editSlot = 0;  // 2..10 while editing
};

inline constexpr const char* kTooManyServers = "Too many servers";
inline constexpr const char* kAddServerTitle = "Add New Starcraft Server";
inline constexpr const char* kEditServerTitle = "Edit Starcraft Server";
inline constexpr const char* kCannotEditBattleNet = "Can not edit Battle.net";
inline constexpr const char* kCannotDeleteBattleNet = "Can not delete Battle.net";
inline constexpr const char* kSelectServerFirst = "Select a server first";
inline constexpr const char* kEnterServerName = "Please enter a server name";
inline constexpr const char* kEnterServerIp = "Please enter a server IP";
inline constexpr const char* kResetQuestion = "This will reset ALL servers!";

// Byte-wise name order (Windows-1252 codes, a proper beginning sorts first).
bool NameSortsBefore(const std::string& a, const std::string& b);

void BtnAddClick(TableEditor& editor, MainView& view);
void BtnEditClick(TableEditor& editor, const ServerStore& store, MainView& view);
void BtnOkClick(TableEditor& editor, ServerStore& store, MainView& view);
void BtnCancelClick(const ServerStore& store, MainView& view);
void BtnDeleteClick(ServerStore& store, MainView& view);
void ResetServers1Click(ServerStore& store, MainView& view);

}  // namespace tolvane
