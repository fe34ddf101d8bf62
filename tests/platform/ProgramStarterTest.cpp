// Starting real programs: stand-in scripts that report how they were started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "TempPrefix.h"
#include "platform/ProgramStarter.h"

namespace fs = std::filesystem;
using namespace tolvane::platform;
using tolvane::test::MakeTempDir;
using tolvane::test::WriteFile;

namespace {

// Writes a shell script that its owner may run and everyone else may only read.
void WriteScript(const fs::path& file, const std::string& body) {
    WriteFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Everything written to the pipe until its last writer closes it. The wait is bounded only
// so that a program that never starts fails the test instead of hanging it.
std::string ReadFifo(const fs::path& fifo) {
    // O_NONBLOCK keeps open from waiting for a writer; poll does the waiting instead.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "<cannot open>";
    std::string out;
    char buffer[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // A poll that times out after 60000 ms, one minute, or fails ends the read and marks the
        // text, so the comparison shows that no writer came.
        if (poll(&p, 1, 60000) <= 0) {
            out += "<no writer>";
            break;
        }
        // A read of zero ends the loop only once poll reported a hangup; EAGAIN and EINTR go round
        // again and any other error stops it.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 && (p.revents & POLLHUP)) break;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    close(fd);
    return out;
}

// waitpid with -1 and WNOHANG fails with ECHILD only when this process has no child at all; a
// zombie it finds is reaped by this call and still counts as a child.
bool HasChildren() {
    errno = 0;
    return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

// A temporary folder whose name holds blanks, with a FIFO named report that the scripts write to
// and ReadFifo drains; the folder is removed with the scratch.
struct Scratch {
    fs::path dir = MakeTempDir("starter with blanks");
    fs::path report = dir / "report";
    Scratch() { mkfifo(report.c_str(), 0600); }
    ~Scratch() { fs::remove_all(dir); }
};

// Reports its name, each argument, its folder, one variable, its session and whether fd 57 is open.
const std::string kReporter =
    "exec >\"$REPORT\"\n"
    "printf '%s\\n' \"$0\"\n"
    "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
    "printf 'cwd:%s\\n' \"$(pwd)\"\n"
    "printf 'env:%s\\n' \"$TOLVANE_TEST_VALUE\"\n"
    "printf 'sid:%s\\n' \"$(ps -o sid= -p $$ | tr -d ' ')\"\n"
    "if [ -e /proc/$$/fd/57 ]; then echo 'fd:open'; else echo 'fd:closed'; fi\n";

}  // namespace

// The program's path holds blanks and a decoy named Star sits beside it, which would run if the
// path were split at the first blank; the arguments carry shell syntax, an empty string and
// backslashes, and must arrive unchanged.
TEST(ProcessStarter, StartsDetachedWithItsArgumentsAsGiven) {
    Scratch s;
    const fs::path program = s.dir / "Star Craft" / "Star craft.exe";
    WriteScript(program, kReporter);
    WriteScript(s.dir / "Star", "echo decoy >\"$REPORT\"\n");
    const fs::path cwd = s.dir / "current folder";
    fs::create_directories(cwd);
    const fs::path before = fs::current_path();
    // The report must show the test's current folder, so it is changed here and put back
    // afterwards.
    fs::current_path(cwd);
    // Opened without close-on-exec and copied to 57, so the script reports fd 57 closed only if
    // the starter closes inherited descriptors itself.
    const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_EQ(dup2(leaked, 57), 57);

    StartCommand command{program.string(),
                         {"two words", "$(touch pwned); *", "", "C:\\Program Files\\x.exe"},
                         {{"REPORT", s.report.string()}, {"TOLVANE_TEST_VALUE", "set for the game"}},
                         {}};
    const bool started = ProcessStarter().Start(command);
    EXPECT_FALSE(HasChildren());
    // Reading only after a start avoids a minute's wait for a writer that never comes.
    const std::string report = started ? ReadFifo(s.report) : "";
    // The descriptors and the folder are restored before any ASSERT can return early.
    close(57);
    close(leaked);
    fs::current_path(before);

    ASSERT_TRUE(started);
    const std::string expected = program.string() + "\n" +
                                 "arg:two words\n"
                                 "arg:$(touch pwned); *\n"
                                 "arg:\n"
                                 "arg:C:\\Program Files\\x.exe\n"
                                 "cwd:" +
                                 cwd.string() +
                                 "\n"
                                 "env:set for the game\n";
    // Only the fixed lines are compared in full; the sid and fd lines are checked on their own.
    EXPECT_EQ(report.substr(0, expected.size()), expected);
    // A session id other than the test's own shows the program was put in a new session.
    EXPECT_EQ(report.find("sid:" + std::to_string(getsid(0)) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("fd:closed\n"), std::string::npos) << report;
    // No file named pwned means the argument reached the script as text and no shell ran it.
    EXPECT_FALSE(fs::exists(cwd / "pwned"));
}

// Start must return while the script still blocks reading the go FIFO; the script writes its
// report only once the test writes to go.
TEST(ProcessStarter, ReturnsWhileTheProgramRunsAndLeavesNoChild) {
    Scratch s;
    const fs::path go = s.dir / "go";
    mkfifo(go.c_str(), 0600);
    const fs::path program = s.dir / "waits.sh";
    WriteScript(program, "read line <\"$GO\"\necho \"ran after $line\" >\"$REPORT\"\n");

    ASSERT_TRUE(
        ProcessStarter().Start({program.string(), {}, {{"GO", go.string()}, {"REPORT", s.report.string()}}, {}}));
    // The program is still waiting for the go-ahead, and is no child of ours to reap.
    EXPECT_FALSE(HasChildren());

    const int fd = open(go.c_str(), O_WRONLY | O_CLOEXEC);  // meets the program's read end
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "release\n", 8), 8);
    close(fd);
    EXPECT_EQ(ReadFifo(s.report), "ran after release\n");
}

TEST(ProcessStarter, ReportsWhatCannotBeStarted) {
    Scratch s;
    // plain.exe keeps WriteFile's permissions, with no execute bit, unlike the other files.
    WriteFile(s.dir / "plain.exe", "#!/bin/sh\necho hi\n");
    WriteFile(s.dir / "garbage.exe", std::string("\x01\x02\x03\x04", 4));
    fs::permissions(s.dir / "garbage.exe", fs::perms::owner_all);
    WriteFile(s.dir / "bad interpreter.exe", "#!/nonexistent/shell\n");
    fs::permissions(s.dir / "bad interpreter.exe", fs::perms::owner_all);
    fs::create_directories(s.dir / "folder.exe");
    fs::permissions(s.dir / "folder.exe", fs::perms::owner_all);

    const std::string cases[] = {
        (s.dir / "missing.exe").string(),
        (s.dir / "plain.exe").string(),    // not executable on the host
        (s.dir / "garbage.exe").string(),  // executable, but no format the host runs
        (s.dir / "bad interpreter.exe").string(),
        (s.dir / "folder.exe").string(),
        "tolvane-no-such-program",  // not on PATH
        "",
    };
    for (const std::string& program : cases) {
        EXPECT_FALSE(ProcessStarter().Start({program, {}, {}, {}})) << program;
        EXPECT_FALSE(HasChildren()) << program;
        ProcessOptions child;
        child.quiet = true;
        EXPECT_EQ(StartProcess({program, {}, {}, {}}, child), -1) << program;
        EXPECT_FALSE(HasChildren()) << program;
    }
}

// A child to wait for, as Wine's tools are run: quiet but for the output asked for, and its exit
// status reported.
TEST(ProcessStarter, WaitsForAQuietChild) {
    Scratch s;
    const fs::path program = s.dir / "answers.sh";
    // A quiet child's standard input reads as empty, so line stays blank; the stderr noise must
    // not reach the output pipe and the exit status is 3.
    WriteScript(program, "read line; echo \"in:$line out:$1\"; echo noise >&2; sleep 0.3; exit 3\n");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ProcessOptions options;
    options.quiet = true;
    options.outputFd = out[1];

    const pid_t child = StartProcess({program.string(), {"a b"}, {}, {}}, options);
    // The parent's write end is closed so that only the child holds the pipe open.
    close(out[1]);
    // -2 marks a start that failed, apart from the 3 expected from WaitForProcess.
    const int status = child > 0 ? WaitForProcess(child, std::chrono::seconds(60)) : -2;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    close(out[0]);

    EXPECT_EQ(status, 3);
    // The max with 0 turns a failed read's -1 into an empty string instead of a negative length.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "in: out:a b\n");
    EXPECT_FALSE(HasChildren());
}

// As a shortcut starts a program: in the folder asked for, which PWD names as well. Standard
// error goes where asked, apart from standard output or with it.
TEST(ProcessStarter, StartsInTheFolderAskedWithErrorsWhereAsked) {
    Scratch s;
    const fs::path folder = s.dir / "Game Folder";
    const fs::path program = folder / "game.sh";
    WriteScript(program, "echo \"out:$(pwd) $PWD\"; echo \"err:$(pwd -P)\" >&2\n");
    // Starts the script in the folder in, with standard error on its own pipe or on standard
    // output's, and returns status:output|errors|, each pipe read to its end.
    const auto run = [&](bool shared, const std::string& in) {
        int out[2], err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        ProcessOptions options;
        options.quiet = true;
        options.outputFd = out[1];
        options.errorFd = shared ? out[1] : err[1];
        const pid_t child = StartProcess({program.string(), {}, {}, in}, options);
        // Both write ends are closed here so the reads below reach end of file once the child is
        // done.
        close(out[1]);
        close(err[1]);
        const int status = child > 0 ? WaitForProcess(child, std::chrono::seconds(60)) : -2;
        std::string text;
        char buffer[4096];
        for (const int fd : {out[0], err[0]}) {
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
            text += "|";
            close(fd);
        }
        return std::to_string(status) + ":" + text;
    };
    // pwd and PWD give the folder as named while pwd -P resolves links, so the error line is
    // compared with the canonical path in case the temporary folder sits behind a link.
    const std::string real = fs::canonical(folder).string();
    EXPECT_EQ(run(false, folder.string()),
              "0:out:" + folder.string() + " " + folder.string() + "\n|err:" + real + "\n|");
    // Shared, both lines arrive on the output pipe in order and the error pipe stays empty.
    EXPECT_EQ(run(true, folder.string()),
              "0:out:" + folder.string() + " " + folder.string() + "\nerr:" + real + "\n||");
    // A folder that is not there: nothing starts.
    EXPECT_EQ(run(false, (s.dir / "gone").string()), "-2:||");
    EXPECT_FALSE(HasChildren());
}

// The script execs sleep, so the process to kill is the sleeper itself; WaitForProcess returns -1
// once the 200 ms run out, and no child may be left to reap.
TEST(ProcessStarter, KillsAChildThatOutlivesItsTimeLimit) {
    Scratch s;
    const fs::path program = s.dir / "hangs.sh";
    WriteScript(program, "exec sleep 600\n");
    ProcessOptions options;
    options.quiet = true;
    const pid_t child = StartProcess({program.string(), {}, {}, {}}, options);
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForProcess(child, std::chrono::milliseconds(200)), -1);
    EXPECT_FALSE(HasChildren());
}
