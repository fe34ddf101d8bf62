/*
 * Starts programs with fork and execve, never through a shell. The child resets signals, redirects
 * streams, changes folder and marks inherited descriptors close-on-exec before the exec. Any
 * failure sends errno back over a close-on-exec pipe, so an empty pipe means the exec took place.
 * Detached starts fork twice in a new session; other children are left to WaitForProcess.
 */
#include "platform/ProgramStarter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tolvane::platform {

// stat follows links; access tests execute permission for the real user.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

// Inherited entries whose name the command sets, and PWD when a folder is given, are dropped and
// the new pairs appended. For example, an inherited "HOME=/h" with {HOME, /x} leaves only
// "HOME=/x", at the end.
std::vector<std::string> MergedEnvironment(const StartCommand& command) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : command.environment)
            if (key == name) replaced = true;
        if (!command.workingDirectory.empty() && name == "PWD") replaced = true;
        if (!replaced) out.emplace_back(text);
    }
    for (const auto& [key, value] : command.environment) out.push_back(key + "=" + value);
    // As a shell does when it changes folder, so that the program's idea of its folder holds.
    if (!command.workingDirectory.empty()) out.push_back("PWD=" + command.workingDirectory);
    return out;
}

// The pointers point into texts, which must outlive execve; the trailing null ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Only async-signal-safe calls from here on: the child of a fork in a threaded program.
[[noreturn]] void Fail(int reportFd) {
    // errno is saved before the write can change it; the parent reads these bytes as the failure.
    const int error = errno;
    [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

void MarkInheritedFilesCloseOnExec() {
    // Descriptors from 3 up are marked, not closed, so the report pipe works until exec. Without
    // close_range, each one below the soft limit (or below 4096) is marked in turn.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    struct rlimit limit {};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                                   : 4096;
    for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// Standard input, output and error on /dev/null, or standard output on outputFd and standard
// error on errorFd.
bool QuietStreams(int outputFd, int errorFd) {
    const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Kept clear of 0 to 2, so that no copy below overwrites it before it is used.
    const int null = opened >= 0 && opened < 3 ? ::fcntl(opened, F_DUPFD_CLOEXEC, 3) : opened;
    if (null < 0) return false;
    // Standard error first: standard output may be meant to share its pipe.
    const int error = errorFd >= 0 ? errorFd : null;
    const int output = outputFd >= 0 ? outputFd : null;
    // Standard error is copied above 2 before any dup2, so an errorFd of 1 still reaches the old
    // standard output after descriptor 1 is replaced.
    const int errorCopy = ::fcntl(error, F_DUPFD_CLOEXEC, 3);
    return errorCopy >= 0 && ::dup2(null, 0) == 0 && ::dup2(output, 1) == 1 && ::dup2(errorCopy, 2) == 2;
}

void ResetSignals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the blocked mask would otherwise carry over through exec; the calls that
    // fail, as for SIGKILL, change nothing.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

std::optional<std::string> LocateProgram(const std::string& program) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    // An empty PATH entry means the current folder, so "/usr/bin::/bin" tries /usr/bin/x, then
    // ./x, then /bin/x.
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t cut = dirs.find(':');
        const std::string_view dir = dirs.substr(0, cut);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        if (cut == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(cut + 1);
    }
}

pid_t StartProcess(const StartCommand& command, const ProcessOptions& options) {
    const std::optional<std::string> file = LocateProgram(command.program);
    if (!file) return -1;

    std::vector<std::string> argvText{*file};
    argvText.insert(argvText.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> envText = MergedEnvironment(command);
    // Everything is built before fork, since the child may make only async-signal-safe calls.
    std::vector<char*> argv = Pointers(argvText);
    std::vector<char*> envp = Pointers(envText);

    // The process that execs reports a failure through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (child == 0) {
        ::close(report[0]);
        if (options.detached) {
            ::setsid();
            // The middle process exits 0 for the parent to reap; its child runs on, orphaned, and
            // reports failures on the same pipe.
            const pid_t program = ::fork();
            if (program < 0) Fail(report[1]);
            if (program > 0) ::_exit(0);  // the program is handed to the system to reap
        }
        ResetSignals();
        if (options.quiet && !QuietStreams(options.outputFd, options.errorFd)) Fail(report[1]);
        if (!command.workingDirectory.empty() && ::chdir(command.workingDirectory.c_str()) != 0) Fail(report[1]);
        MarkInheritedFilesCloseOnExec();
        ::execve(file->c_str(), argv.data(), envp.data());
        Fail(report[1]);
    }

    ::close(report[1]);
    int status = 0;
    if (options.detached) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int error = 0;
    ssize_t got;
    // A read of 0 bytes means every write end is closed, the child's by a successful exec; a
    // failure delivers its errno instead.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // Success needs both an empty pipe and a middle process that exited 0.
    if (options.detached) return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    if (got != 0) {
        // The child that ended with _exit(127) is reaped here, so it leaves no zombie.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

int WaitForProcess(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The child's end wakes a poll on its pidfd; where the kernel has none, short sleeps.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // Any error but an interrupt, such as a pid that is not this program's child, gives -1.
        if (done < 0 && errno != EINTR) {
            if (pidfd >= 0) ::close(pidfd);
            return -1;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline, the child is killed and reaped.
        if (left.count() < 0) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (pidfd >= 0) ::close(pidfd);
            return -1;
        }
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProcessStarter::Start(const StartCommand& command) {
    ProcessOptions options;
    options.detached = true;
    return StartProcess(command, options) == 0;
}

}  // namespace tolvane::platform
