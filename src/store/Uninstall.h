#pragma once
// Uninstall: the logic behind the Uninstall Tolvane menu item. It takes away the program's
// data files; the program itself is the user's to delete.
#include "platform/Prefix.h"
#include "store/ServerStore.h"
#include "view/MainView.h"

namespace tolvane {

inline constexpr const char* kUninstallQuestion = "This will uninstall Tolvane!";
inline constexpr const char* kUninstallDone = "Click OK and delete the Tolvane executable immediately.";
// The program's data files, deleted by Uninstall in this order.
inline constexpr const char* kUninstallFiles[] = {"C:\\WINDOWS\\Qivtl.dat", "C:\\WINDOWS\\Servers.dat",
                                                  "C:\\WINDOWS\\TL.dat"};

// Asks, closes the server file, deletes the data files that exist, and tells the user to
// delete the program. Returns whether the program should now end.
bool UninstallTolvane1Click(ServerStore& store, MainView& view, const platform::Prefix& prefix);

}  // namespace tolvane
