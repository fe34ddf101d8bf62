#include "store/Uninstall.h"

#include <filesystem>
#include <system_error>

namespace tolvane {

bool UninstallTolvane1Click(ServerStore& store, MainView& view, const platform::Prefix& prefix) {
    if (view.Ask(Question::Warning, kUninstallQuestion) != Answer::Ok) return false;
    store.CloseServerFile();
    for (const char* windowsPath : kUninstallFiles) {
        const auto file = prefix.resolve(windowsPath);
        std::error_code error;
        if (file && std::filesystem::is_regular_file(*file, error)) std::filesystem::remove(*file, error);
    }
    return view.Ask(Question::WarningOkOnly, kUninstallDone) == Answer::Ok;
}

}  // namespace tolvane
