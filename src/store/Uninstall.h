#pragma once
// The program's data files in the prefix, which Uninstall takes away; the program itself is
// the user's to delete.
#include "platform/Prefix.h"

namespace tolvane {

// Deleted in this order.
inline constexpr const char* kUninstallFiles[] = {"C:\\WINDOWS\\Qivtl.dat", "C:\\WINDOWS\\Servers.dat",
                                                  "C:\\WINDOWS\\TL.dat"};

// Deletes those of them that exist as plain files; a failure is passed over.
void DeleteDataFiles(const platform::Prefix& prefix);

}  // namespace tolvane
