// Windows paths: whatever path the record holds, resolving it never leaves the drive it
// names, and never crashes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/Prefix.h"

namespace fs = std::filesystem;

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// A prefix with drive C holding a few folders and files of mixed letter case, and drive D.
const fs::path& Root() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) __builtin_trap();
        const fs::path r = pattern;
        fs::create_directories(r / "drive_c" / "Program Files" / "Starcraft");
        fs::create_directories(r / "drive_c" / "WINDOWS");
        fs::create_directories(r / "drive_d" / "Games");
        if (FILE* f = std::fopen((r / "drive_c" / "Program Files" / "Starcraft" / "StarCraft.exe").c_str(), "w"))
            std::fclose(f);
        fs::create_directories(r / "dosdevices");
        fs::create_directory_symlink("../drive_c", r / "dosdevices" / "c:");
        fs::create_directory_symlink("../drive_d", r / "dosdevices" / "d:");
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    const tolvane::platform::Prefix prefix(Root());
    const std::optional<fs::path> host = prefix.resolve(path);
    if (!host) return 0;
    // Below the drive's own entry in dosdevices, with no ".." that climbs out of it.
    const fs::path drives = Root() / "dosdevices";
    const std::string text = host->lexically_normal().string();
    Check(text.rfind(drives.string() + "/", 0) == 0);
    const fs::path relative = host->lexically_normal().lexically_relative(drives);
    Check(!relative.empty() && *relative.begin() != "..");
    auto part = relative.begin();
    Check(part != relative.end() && part->string().size() == 2 && part->string()[1] == ':');
    for (++part; part != relative.end(); ++part) Check(*part != "..");
    return 0;
}
