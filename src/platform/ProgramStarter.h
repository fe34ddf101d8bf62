#pragma once
// Starting another program: from an argument vector, never through a shell.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tolvane::platform {

struct StartCommand {
    // A path, or a bare name looked up in this program's PATH.
    std::string program;
    // The arguments after the program's name, each passed as one argument exactly as given.
    std::vector<std::string> arguments;
    // Variables set on top of this program's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // The folder the program starts in (PWD names it too); empty: this program's own.
    std::string workingDirectory;
};

// How a program started by StartProcess runs beside this one.
struct ProcessOptions {
    // Handed to the system at once: it runs in a session of its own and is reaped by the
    // system, never waited for. Otherwise it is a child of this program, for WaitForProcess.
    bool detached = false;
    // Standard input, output and error on /dev/null instead of this program's own; standard
    // output goes to outputFd instead when that is not negative, and standard error to
    // errorFd.
    bool quiet = false;
    int outputFd = -1;
    int errorFd = -1;
};

// Whether the path names a regular file this user may run (through links).
bool IsExecutableFile(const std::string& path);

// The file exec would run for the program: a path as it is, a bare name from PATH.
std::optional<std::string> LocateProgram(const std::string& program);

// Starts the program in its working folder (by default this program's); it inherits no open files beyond
// standard input, output and error. The child's process id (0 for a detached program), or
// -1 when the program could not be started.
pid_t StartProcess(const StartCommand& command, const ProcessOptions& options);

// Waits for a child that StartProcess started, blocking this thread; a child still running
// after the limit is killed.
// Its exit status, or -1 when it ended by a signal or did not end in time.
int WaitForProcess(pid_t child, std::chrono::milliseconds limit);

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program and returns at once; false when it could not be started.
    virtual bool Start(const StartCommand& command) = 0;
};

// Starts a detached process in its working folder: it is not waited for, is
// reaped by the system rather than by this program, runs in a session of its own and
// inherits no open files beyond standard input, output and error.
class ProcessStarter final : public ProgramStarter {
public:
    bool Start(const StartCommand& command) override;
};

}  // namespace tolvane::platform
