#pragma once
// The Windows machine as this program sees it: a Wine prefix with its drives and files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

enum class DriveType { Fixed, Removable, CdRom, Network, RamDisk };

struct Drive {
    char letter;                 // 'A'..'Z'
    std::filesystem::path root;  // the dosdevices/<letter>: entry (a link to the drive's folder)
    DriveType type;
};

class Prefix {
public:
    // A prefix at a known folder; nothing is created.
    explicit Prefix(std::filesystem::path root);

    // Why a prefix is the one the game uses.
    enum class Source {
        WinePrefix,  // named by $WINEPREFIX
        DotWine,     // ~/.wine, which holds a system.reg
        Own,         // the program's own, under $XDG_DATA_HOME/tolvane/prefix
    };
    struct Choice {
        std::filesystem::path root;
        Source source;
    };

    // The prefix the game uses: $WINEPREFIX when set; otherwise ~/.wine when it holds a
    // system.reg; otherwise the program's own prefix under $XDG_DATA_HOME/tolvane/prefix
    // (default ~/.local/share/tolvane/prefix). Nothing is created.
    static Choice Choose();

    // The chosen prefix, made first where it does not exist yet: the program's own prefix, and
    // a folder named by $WINEPREFIX that is not there, get dosdevices/c: pointing at drive_c, a
    // drive_c/windows folder and an empty registry (a folder that exists is used as it is, and
    // one of another user's is never added to).
    static Prefix Locate();

    const std::filesystem::path& root() const { return root_; }
    // Whether the prefix's folder belongs to another user than the one running the program:
    // Wine runs a prefix only for the user who owns its folder. False when it is not there.
    bool OwnedByAnotherUser() const;
    std::filesystem::path systemReg() const { return root_ / "system.reg"; }

    // The drives, A to Z, each with its type from the registry key Software\Wine\Drives
    // (fixed where no value names it, as in Wine).
    std::vector<Drive> drives() const;

    // A Windows path ("C:\WINDOWS\TL.dat", Windows-1252 bytes) as a host path. Each component
    // matches an existing entry regardless of letter case; the part that does not exist yet
    // keeps the letters it was given. Empty when the drive does not exist or the path is not
    // an absolute drive path.
    std::optional<std::filesystem::path> resolve(std::string_view windowsPath) const;

private:
    std::filesystem::path root_;
};

}  // namespace tolvane::platform
