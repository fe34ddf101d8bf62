#include "platform/Prefix.h"

#include "platform/AtomicFile.h"
#include "platform/registry/RegFile.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::platform {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path HomeFolder() {
    if (std::string home = Env("HOME"); !home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::current_path();
}

// Adds whatever the prefix lacks; nothing that exists is changed.
void CompletePrefix(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root / "drive_c" / "windows", ec);
    fs::create_directories(root / "dosdevices", ec);
    const fs::path driveC = root / "dosdevices" / "c:";
    if (!fs::exists(fs::symlink_status(driveC, ec))) fs::create_directory_symlink("../drive_c", driveC, ec);
    const fs::path systemReg = root / "system.reg";
    if (!fs::exists(fs::symlink_status(systemReg, ec))) ReplaceFileAtomically(systemReg, reg::RegFile::Empty().Text());
}

}  // namespace

Prefix::Prefix(fs::path root) : root_(std::move(root)) {}

Prefix::Choice Prefix::Choose() {
    if (std::string wine = Env("WINEPREFIX"); !wine.empty()) return {wine, Source::WinePrefix};

    const fs::path home = HomeFolder();
    std::error_code ec;
    if (fs::is_regular_file(home / ".wine" / "system.reg", ec)) return {home / ".wine", Source::DotWine};

    fs::path data = Env("XDG_DATA_HOME");
    if (data.empty() || data.is_relative()) data = home / ".local" / "share";
    return {data / "tolvane" / "prefix", Source::Own};
}

Prefix Prefix::Locate() {
    const Choice choice = Choose();
    std::error_code ec;
    // A named folder that is not there is made, as Wine makes a prefix on its first use; one
    // that exists (even as a broken link) is the player's and stays as it is.
    Prefix prefix(choice.root);
    if (!fs::exists(fs::symlink_status(choice.root, ec)) ||
        (choice.source == Source::Own && !prefix.OwnedByAnotherUser()))
        CompletePrefix(choice.root);
    return prefix;
}

bool Prefix::OwnedByAnotherUser() const {
    struct stat st {};
    // The user Wine compares with is the real one.
    return ::stat(root_.c_str(), &st) == 0 && st.st_uid != ::getuid();
}

}  // namespace tolvane::platform
