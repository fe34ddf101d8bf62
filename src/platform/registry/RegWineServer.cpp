#include "platform/registry/RegWineServer.h"

#include "platform/Cp1252.h"
#include "platform/ProgramStarter.h"
#include "platform/WineProgram.h"
#include "platform/registry/RegAtomicFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tolvane::platform::reg {

namespace {

constexpr auto kRegTimeLimit = std::chrono::seconds(60);

std::string Hex(unsigned long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", value);
    return buffer;
}

bool Locked(const fs::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Runs Wine (the one WineCommand names) with the prefix and waits for it, the window kept alive
// meanwhile; no shell is involved. The exit status, or -1 when wine could not be run or did not
// end in time.
int RunWine(const fs::path& prefix, std::vector<std::string> args) {
    // Wine reads its arguments in the locale's encoding: make that UTF-8.
    const StartCommand command =
        WineCommand(std::move(args), {{"WINEPREFIX", prefix.string()}, {"LC_ALL", "C.UTF-8"}, {"WINEDEBUG", "-all"}});
    ProcessOptions options;
    options.quiet = true;
    const pid_t wine = StartProcess(command, options);
    return wine < 0 ? -1 : WaitForProcess(wine, kRegTimeLimit);
}

std::string RootedKey(std::string_view key) { return "HKLM\\" + Utf8FromCp1252(key); }

const char* ViewSwitch(RegView view) { return view == RegView::Bits32 ? "/reg:32" : "/reg:64"; }

// A private folder for one export, removed with everything in it when the object goes.
class ExportFolder {
public:
    ExportFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/tolvane-reg-XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~ExportFolder() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    const fs::path& path() const { return folder_; }

private:
    fs::path folder_;
};

// A host path as Wine takes it from a Windows program: \\?\unix\ and the path.
std::string WindowsNameOfHostPath(const fs::path& host) {
    std::string name = "\\\\?\\unix" + host.string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

}  // namespace

bool WineServerRunning(const fs::path& prefix) {
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0) return false;
    const std::string serverFolder = "server-" + Hex(static_cast<unsigned long long>(st.st_dev)) + "-" +
                                     Hex(static_cast<unsigned long long>(st.st_ino));

    // Wine keeps its server folders in /tmp/.wine-<uid>; some builds use a folder of their
    // own under the temporary folder, named in the prefix's "wineserver" file.
    std::vector<fs::path> bases = {fs::path("/tmp") / (".wine-" + std::to_string(::getuid()))};
    std::string named;
    if (const int fd = ::open((prefix / "wineserver").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n > 0) named.assign(buffer, static_cast<std::size_t>(n));
        while (!named.empty() && (named.back() == '\n' || named.back() == '\0')) named.pop_back();
    }
    if (!named.empty() && named.find('/') == std::string::npos && named != "." && named != "..") {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp && *tmp) bases.push_back(fs::path(tmp) / named);
        bases.push_back(fs::path("/tmp") / named);
    }
    for (const auto& base : bases)
        if (Locked(base / serverFolder / "lock")) return true;
    return false;
}

Exported WineExportKey(const fs::path& prefix, std::string_view key, RegView view, std::string& text) {
    text.clear();
    const ExportFolder folder;
    if (folder.path().empty()) return Exported::Failed;
    const fs::path file = folder.path() / "key.reg";
    const int status =
        RunWine(prefix, {"reg", "export", RootedKey(key), WindowsNameOfHostPath(file), ViewSwitch(view), "/y"});
    if (status < 0) return Exported::Failed;
    std::string bytes;
    // reg says 1 and writes nothing when the key does not exist.
    if (status == 1 && !fs::exists(file)) return Exported::NoKey;
    if (status != 0 || ReadWholeFile(file, bytes) != ReadOutcome::Read) return Exported::Failed;
    text = Utf8FromUtf16Le(bytes);
    return Exported::Key;
}

bool WineCreateKey(const fs::path& prefix, std::string_view key, RegView view) {
    return RunWine(prefix, {"reg", "add", RootedKey(key), ViewSwitch(view), "/f"}) == 0;
}

bool WineSetString(const fs::path& prefix, std::string_view key, std::string_view name, std::string_view text,
                   RegView view) {
    std::vector<std::string> args = {"reg", "add", RootedKey(key)};
    if (name.empty()) {
        args.emplace_back("/ve");
    } else {
        args.emplace_back("/v");
        args.push_back(Utf8FromCp1252(name));
    }
    args.insert(args.end(), {"/t", "REG_SZ", "/d", Utf8FromCp1252(text), ViewSwitch(view), "/f"});
    return RunWine(prefix, std::move(args)) == 0;
}

}  // namespace tolvane::platform::reg
