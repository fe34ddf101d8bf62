// The server file: whatever bytes it holds, the program opens it, builds the list from it
// and saves it, and the saved file reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "FakeView.h"
#include "commands/ServerList.h"
#include "store/ServerStore.h"

namespace fs = std::filesystem;
using namespace tolvane;

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) __builtin_trap();
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = Folder() / "TL.dat";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    TServerRecord loaded;
    {
        ServerStore store(file, "C:\\WINDOWS\\TL.dat");
        store.OpenServerFile();
        test::FakeView view;
        RefreshServerList(store, view);
        Check(view.RowCount() >= 0 && view.RowCount() <= kSlots);
        loaded = store.record();
        store.SaveServerFile();
        store.CloseServerFile();
    }
    ServerStore again(file, "C:\\WINDOWS\\TL.dat");
    again.OpenServerFile();
    Check(std::memcmp(&again.record(), &loaded, sizeof loaded) == 0);
    return 0;
}
