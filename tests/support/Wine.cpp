#include "Wine.h"

#include "TempPrefix.h"
#include "platform/Cp1252.h"
#include "platform/ProgramStarter.h"
#include "platform/registry/RegWineServer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::test {

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the program with the environment entries set, its standard input and error on
// /dev/null and its standard output on outFd (or /dev/null when it is negative). The
// process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const Environment& env, int outFd) {
    if (args.empty()) return -1;
    const platform::StartCommand command{args.front(), {args.begin() + 1, args.end()}, env, {}};
    platform::ProcessOptions options;
    options.quiet = true;
    options.outputFd = outFd;
    return platform::StartProcess(command, options);
}

// Runs the program with the extra environment entries, capturing standard output.
WineRun Run(const std::vector<std::string>& args, const Environment& env) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const pid_t pid = Spawn(args, env, pipeFds[1]);
    ::close(pipeFds[1]);
    WineRun run;
    if (pid < 0) {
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
    // A plain wait: WaitForProcess would run a window's events meanwhile in tests that show one.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

Environment WineEnv(const fs::path& prefix) {
    // C.UTF-8 gives Wine UTF-8 arguments; no prompts for Mono or Gecko.
    return {{"WINEPREFIX", prefix.string()},
            {"WINEDEBUG", "-all"},
            {"LC_ALL", "C.UTF-8"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

// What tells one Wine installation from another: its version and the files of its loaders
// and servers (a newly installed 32-bit loader changes what a prefix must hold).
std::string InstallationStamp() {
    std::string stamp = Run({"wine", "--version"}, {{"WINEDEBUG", "-all"}}).out;
    for (const char* path : {"/usr/lib/wine", "/usr/lib/wine/wine", "/usr/lib/wine/wine64", "/usr/lib/wine/wineserver",
                             "/usr/lib/i386-linux-gnu/wine", "/usr/lib/x86_64-linux-gnu/wine", "/usr/bin/wine",
                             "/usr/bin/wineserver", "/usr/bin/wineboot"}) {
        struct stat st {};
        if (::stat(path, &st) != 0) continue;
        stamp += std::string(path) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return stamp;
}

const char* ArchName(WineArch arch) { return arch == WineArch::Win64 ? "win64" : "win32"; }

// Ends with an empty text when the file is missing.
std::string ReadIfThere(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec) ? ReadFile(file) : std::string();
}

std::optional<GameRead> ParseGameRead(const std::string& text) {
    GameRead read;
    bool sawData = false;
    for (const std::string& line : SplitLines(text)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (name == "open") read.open = std::stol(value);
        if (name == "query") read.query = std::stol(value);
        if (name == "type") read.type = static_cast<std::uint32_t>(std::stoul(value));
        if (name == "module") read.module = value;
        if (name == "folder") read.folder = value;
        if (name == "data") {
            sawData = true;
            for (std::size_t i = 0; i + 1 < value.size(); i += 2)
                read.data.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
        }
    }
    if (!sawData) return std::nullopt;
    return read;
}

// A host path as a Windows program opens it under Wine.
std::string WindowsName(const fs::path& host) {
    std::string name = "\\\\?\\unix" + host.string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

// A folder of its own whose entries link to those of the source, but for the names given,
// which become folders of their own in turn (a path each, '/'-separated).
void Mirror(const fs::path& source, const fs::path& target, const std::vector<std::string>& own) {
    fs::create_directories(target);
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        std::vector<std::string> below;
        bool isOwn = false;
        for (const std::string& path : own) {
            const std::size_t slash = path.find('/');
            if (path.substr(0, slash) != name) continue;
            isOwn = true;
            if (slash != std::string::npos) below.push_back(path.substr(slash + 1));
        }
        if (isOwn && entry.is_directory()) {
            Mirror(entry.path(), target / name, below);
        } else {
            fs::create_symlink(entry.path(), target / name);
        }
    }
}

}  // namespace

void PrintTo(WineArch arch, std::ostream* os) { *os << ArchName(arch); }

std::string WineMissing() {
    for (const char* program : {"wine", "wineserver", "wineboot"})
        if (!platform::LocateProgram(program)) return std::string(program) + " is not installed (setup.sh installs it)";
    if (::access("/usr/lib/wine/wine", X_OK) != 0)
        return "Wine's 32-bit loader is not installed: the package wine32:i386 (setup.sh installs it)";
    return {};
}

fs::path WinebootPrefix(WineArch arch) {
    const fs::path folder = fs::path(TOLVANE_WINE_FIXTURES) / ArchName(arch);
    const fs::path root = folder / "prefix";
    const fs::path stampFile = folder / "installation";
    fs::create_directories(folder);

    // Test programs run side by side: one makes the prefix, the others wait for it.
    const int lock = ::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock the wineboot prefix");
    const std::string stamp = InstallationStamp();
    const bool whole = ReadIfThere(stampFile) == stamp && fs::exists(root / "system.reg") &&
                       fs::exists(root / "drive_c" / "windows" / "system32");
    if (!whole) {
        fs::remove(stampFile);
        StopWineServer(root);
        fs::remove_all(root);
        Environment env = WineEnv(root);
        env.emplace_back("WINEARCH", ArchName(arch));
        const auto boot = Run({"wineboot", "-i"}, env);
        Run({"wineserver", "-w"}, env);
        if (boot.status != 0 || !fs::exists(root / "system.reg")) {
            ::close(lock);
            throw std::runtime_error("wineboot could not make a prefix");
        }
        WriteFile(stampFile, stamp);
    }
    ::close(lock);
    return root;
}

WinePrefix::WinePrefix(WineArch arch) : PrefixFolder("wine") {
    const fs::path source = WinebootPrefix(arch);
    for (const char* name : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"})
        fs::copy_file(source / name, root() / name);
    // Drive C of its own, for the server file and the game's folder; the system's folders
    // are the shared prefix's.
    Mirror(source / "drive_c", driveC(), {"windows", "Program Files"});
    fs::create_directory_symlink("/", root() / "dosdevices" / "z:");
}

WinePrefix::~WinePrefix() { StopWineServer(root()); }

WineRun RunWine(const fs::path& prefix, const std::vector<std::string>& args) { return Run(args, WineEnv(prefix)); }

namespace {
// Runs the stand-in with the arguments that follow the answer file's name.
std::optional<GameRead> RunStandIn(const fs::path& prefix, const std::string& mode, std::vector<std::string> more) {
    const fs::path folder = MakeTempDir("game-read");
    const fs::path out = folder / "read.txt";
    std::vector<std::string> args = {"wine", TOLVANE_SERVER_LIST_READER, mode, WindowsName(out)};
    args.insert(args.end(), more.begin(), more.end());
    RunWine(prefix, args);
    std::optional<GameRead> read = ParseGameRead(ReadIfThere(out));
    std::error_code ec;
    fs::remove_all(folder, ec);
    return read;
}
}  // namespace

std::optional<GameRead> ReadAsTheGame(const fs::path& prefix, bool view64) {
    return RunStandIn(prefix, "read", view64 ? std::vector<std::string>{"64"} : std::vector<std::string>{});
}

std::optional<GameRead> ReadValueAsTheGame(const fs::path& prefix, const std::string& key, const std::string& name) {
    // Wine reads its arguments as UTF-8 (C.UTF-8) and hands them to the A-calls as Windows-1252.
    return RunStandIn(prefix, "value",
                      {tolvane::platform::Utf8FromCp1252(key), tolvane::platform::Utf8FromCp1252(name)});
}

namespace {
fs::path GameFolder(const fs::path& prefix) { return prefix / "dosdevices" / "c:" / "Program Files" / "Starcraft"; }
}  // namespace

void InstallGameStandIn(const fs::path& prefix) { InstallGameStandInAs(GameFolder(prefix) / "starcraft.exe"); }

void InstallGameStandInAs(const fs::path& file) {
    fs::create_directories(file.parent_path());
    fs::copy_file(TOLVANE_SERVER_LIST_READER, file, fs::copy_options::overwrite_existing);
}

bool MakeShortcut(const fs::path& prefix, const std::string& link, const std::string& target) {
    return RunWine(prefix, {"wine", TOLVANE_SERVER_LIST_READER, "link", link, target}).status == 0;
}

std::optional<GameRead> WaitForGameRead(const fs::path& prefix, std::chrono::seconds limit) {
    return WaitForGameReadBeside(GameFolder(prefix) / "starcraft.exe", limit);
}

std::optional<GameRead> WaitForGameReadBeside(const fs::path& file, std::chrono::seconds limit) {
    const fs::path answer = file.parent_path() / "server-list.txt";
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        if (fs::exists(answer, ec)) {
            std::optional<GameRead> read = ParseGameRead(ReadFile(answer));
            fs::remove(answer, ec);
            return read;
        }
        ::usleep(50 * 1000);
    }
    return std::nullopt;
}

RunningWindowsProgram::RunningWindowsProgram(const fs::path& prefix, Until until)
    : prefix_(prefix), stopFile_(MakeTempDir("hold") / "stop") {
    const fs::path ready = stopFile_.parent_path() / "running";
    pid_ = Spawn({"wine", TOLVANE_SERVER_LIST_READER, "hold", WindowsName(stopFile_), WindowsName(ready)},
                 WineEnv(prefix), -1);
    // The limit only ends a wait for a program that never comes up.
    for (int i = 0; i < 2400 && pid_ > 0; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        const bool up = until == Until::ProgramRunning ? fs::exists(ready)
                                                       : tolvane::platform::reg::WineServerRunning(prefix_);
        if (up) {
            running_ = true;
            break;
        }
        ::usleep(until == Until::ProgramRunning ? 50 * 1000 : 1000);
    }
}

RunningWindowsProgram::~RunningWindowsProgram() { Stop(); }

void RunningWindowsProgram::Stop() {
    if (pid_ > 0) {
        WriteFile(stopFile_, "");
        int status = 0;
        for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i) ::usleep(50 * 1000);
        if (::kill(pid_, 0) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        WaitWineServer(prefix_);
    }
    running_ = false;
    std::error_code ec;
    fs::remove_all(stopFile_.parent_path(), ec);
}

bool WineSetAsTheGame(const fs::path& prefix, const std::string& key, const std::string& name,
                      const std::string& text) {
    return RunWine(prefix, {"wine", "reg", "add", "HKLM\\" + key, "/v", name, "/d", text, "/f", "/reg:32"}).status == 0;
}

void StopWineServer(const fs::path& prefix) {
    RunWine(prefix, {"wineserver", "-k"});
    RunWine(prefix, {"wineserver", "-w"});
}

void WaitWineServer(const fs::path& prefix) { RunWine(prefix, {"wineserver", "-w"}); }

}  // namespace tolvane::test
