/*
 * Removes the program's data files in kUninstallFiles order, resolving each Windows path through
 * the prefix and skipping paths that do not resolve or are not regular files.
 */
#include "store/Uninstall.h"

#include <filesystem>
#include <system_error>

namespace tolvane {

void DeleteDataFiles(const platform::Prefix& prefix) {
    for (const char* windowsPath : kUninstallFiles) {
        const auto file = prefix.resolve(windowsPath);
        std::error_code error;
        if (file && std::filesystem::is_regular_file(*file, error)) std::filesystem::remove(*file, error);
    }
}

}  // namespace tolvane
