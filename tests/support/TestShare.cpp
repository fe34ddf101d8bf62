/*
 * Mounts the tests' FUSE file system by forking and running the TOLVANE_TEST_SHAREFS program on
 * the mount point, with a log file of requests in a temporary folder of its own. The constructor
 * waits up to ten seconds for the mount to appear and notes how many log lines exist then, so that
 * Requests returns only the later lines this process caused. The destructor ends the server with
 * SIGTERM, then SIGKILL after five seconds, detaches any mount left behind and removes the log's
 * folder.
 */
#include "TestShare.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TempPrefix.h"

namespace fs = std::filesystem;

namespace tolvane::test {
namespace {

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A folder on another device than its parent is a mount point; false when either stat fails.
bool IsMountPoint(const fs::path& folder) {
    struct stat self {};
    struct stat parent {};
    return ::stat(folder.c_str(), &self) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

}  // namespace

std::string TestShare::Unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "FUSE mounts need read and write access to /dev/fuse, which this user does not have here";
    if (::access(TOLVANE_TEST_SHAREFS, X_OK) != 0) return std::string(TOLVANE_TEST_SHAREFS) + " is not built";
    return {};
}

TestShare::TestShare(fs::path mountPoint, const Options& options) : mountPoint_(std::move(mountPoint)) {
    // The log sits in a fresh folder so the destructor can remove it through log_.parent_path().
    log_ = MakeTempDir("share-log") / "requests";
    std::vector<std::string> args{TOLVANE_TEST_SHAREFS, mountPoint_.string(), "--log",
                                  log_.string(),        "--delay-ms",         std::to_string(options.delayMs)};
    for (const std::string& name : options.files) {
        args.push_back("--file");
        args.push_back(name);
    }
    // auto_unmount has FUSE take the mount down when the server process ends.
    std::string mountOptions = "auto_unmount";
    if (!options.source.empty()) mountOptions += ",fsname=" + options.source;
    if (!options.subtype.empty()) mountOptions += ",subtype=" + options.subtype;
    args.push_back("-o");
    args.push_back(mountOptions);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    server_ = ::fork();
    if (server_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork leaves mounted_ false and nothing to end.
    if (server_ < 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsMountPoint(mountPoint_) && std::chrono::steady_clock::now() < until) {
        int status = 0;
        // A server that exits before mounting ends the wait, and server_ = -1 keeps the destructor
        // from signalling it.
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still false when the ten seconds ran out.
    mounted_ = IsMountPoint(mountPoint_);
    // Requests made while mounting are not counted.
    linesAtMount_ = Lines(log_).size();
}

TestShare::~TestShare() {
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // waitpid returns 0 while the server still runs.
        while (::waitpid(server_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(server_, SIGKILL);
                ::waitpid(server_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // MNT_DETACH unmounts lazily, even while something still uses the mount.
    if (IsMountPoint(mountPoint_)) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(log_.parent_path(), ec);
}

std::vector<std::string> TestShare::Requests() const {
    const std::vector<std::string> lines = Lines(log_);
    // Each line: the asking process, then the request. Other programs on the machine may
    // look into the mount too (anything that walks the file system): theirs are not counted.
    const std::string mine = std::to_string(::getpid()) + " ";
    std::vector<std::string> requests;
    // For pid 1234, the line "1234 readdir /Inner" gives "readdir /Inner".
    for (std::size_t i = linesAtMount_; i < lines.size(); ++i)
        if (lines[i].starts_with(mine)) requests.push_back(lines[i].substr(mine.size()));
    return requests;
}

}  // namespace tolvane::test
