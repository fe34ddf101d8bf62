#pragma once
// Starting another program on its own: from an argument vector, never through a shell.
#include <string>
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
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program and returns at once; false when it could not be started.
    virtual bool Start(const StartCommand& command) = 0;
};

// Starts a detached process in this program's current folder: it is not waited for, is
// reaped by the system rather than by this program, runs in a session of its own and
// inherits no open files beyond standard input, output and error.
class ProcessStarter final : public ProgramStarter {
public:
    bool Start(const StartCommand& command) override;
};

}  // namespace tolvane::platform
