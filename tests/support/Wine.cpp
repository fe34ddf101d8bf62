#include "Wine.h"

#include "TempPrefix.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace tolvane::test {

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs the program with the extra environment entries, capturing standard output.
WineRun Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& extra : extraEnv)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> argv;
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    WineRun run;
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> WineEnv(const fs::path& prefix) {
    // C.UTF-8 gives Wine UTF-8 arguments and code page 437 for reg's piped output.
    return {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all", "LC_ALL=C.UTF-8", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// reg writes to a pipe in the OEM code page, 437 under the C locale.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string Utf8FromCp437(const std::string& oem) {
    std::string out;
    for (const char c : oem) {
        const auto byte = static_cast<unsigned char>(c);
        const char16_t u = byte < 0x80 ? byte : kCp437High[byte - 0x80];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string Sanitized(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return text;
}

}  // namespace

bool WineAvailable() { return OnPath("wine") && OnPath("wineserver") && OnPath("wineboot"); }

fs::path WinebootPrefix() {
    static const fs::path prefix = [] {
        const std::string version = Sanitized(Run({"wine", "--version"}, {"WINEDEBUG=-all"}).out);
        const fs::path base = fs::temp_directory_path() / ("tolvane-wineboot-" + std::to_string(::getuid()));
        fs::create_directories(base);
        const fs::path folder = base / version;
        const fs::path root = folder / "prefix";

        // Test programs run side by side: one makes the prefix, the others wait for it.
        const int lock = ::open((base / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock the wineboot prefix");
        const bool whole = fs::exists(folder / "ready") && fs::exists(root / "system.reg") &&
                           fs::exists(root / "drive_c" / "windows" / "system32");
        if (!whole) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            const auto boot = Run({"wineboot", "-i"}, WineEnv(root));
            Run({"wineserver", "-w"}, WineEnv(root));
            if (boot.status != 0 || !fs::exists(root / "system.reg")) {
                ::close(lock);
                throw std::runtime_error("wineboot could not make a prefix");
            }
            WriteFile(folder / "ready", "");
        }
        ::close(lock);
        return root;
    }();
    return prefix;
}

WinePrefix::WinePrefix() : root_(MakeTempDir("wine")) {
    const fs::path source = WinebootPrefix();
    for (const char* name : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"})
        fs::copy_file(source / name, root_ / name);
    fs::create_directories(root_ / "dosdevices");
    fs::create_directory_symlink(source / "drive_c", root_ / "dosdevices" / "c:");
    fs::create_directory_symlink("/", root_ / "dosdevices" / "z:");
}

WinePrefix::~WinePrefix() {
    StopWineServer(root_);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

WineRun RunWine(const fs::path& prefix, const std::vector<std::string>& args) {
    return Run(args, WineEnv(prefix));
}

std::optional<std::string> WineRegQuery(const fs::path& prefix, const std::string& key, const std::string& name) {
    const auto run = RunWine(prefix, {"wine", "reg", "query", "HKLM\\" + key, "/v", name});
    if (run.status != 0) return std::nullopt;
    // "    <name>    REG_SZ    <data>\r\n"
    const std::string output = Utf8FromCp437(run.out);
    const std::string marker = "    " + name + "    REG_";
    const std::size_t at = output.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t data = output.find("    ", at + marker.size());
    const std::size_t end = output.find("\r\n", at);
    if (data == std::string::npos || data > end) return std::string();
    return output.substr(data + 4, end - data - 4);
}

void StartWineServer(const fs::path& prefix) { RunWine(prefix, {"wineserver", "-p"}); }

void StopWineServer(const fs::path& prefix) {
    RunWine(prefix, {"wineserver", "-k"});
    RunWine(prefix, {"wineserver", "-w"});
}

void WaitWineServer(const fs::path& prefix) { RunWine(prefix, {"wineserver", "-w"}); }

}  // namespace tolvane::test
