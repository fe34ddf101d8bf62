// A small FUSE file system for the search tests, mounted where a test wants a file system
// that answers slowly or that must never be entered:
//
//   tolvane_test_sharefs MOUNT-POINT --log FILE [--delay-ms N] [--file NAME]...
//                        [-o fsname=SOURCE,subtype=TYPE,...]
//
// Its root holds the named empty files and a folder "Inner" holding them too. Listing a
// folder takes N milliseconds. Every request the kernel passes on is written to FILE, one
// line each with the process that asked, so a test can tell whether anything looked inside. It runs in the foreground
// and unmounts itself when it ends.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Share {
    std::FILE* log = nullptr;
    std::mutex logLock;
    int delayMs = 0;
    std::vector<std::string> files;
};

Share& TheShare() {
    static Share share;
    return share;
}

// The process the asking thread belongs to (the kernel names the thread), or 0 where none
// did or it is gone already.
long AskingProcess() {
    const fuse_context* context = fuse_get_context();
    if (!context || context->pid <= 0) return 0;
    std::FILE* status = std::fopen(("/proc/" + std::to_string(context->pid) + "/status").c_str(), "r");
    if (!status) return 0;
    long process = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Tgid: %ld", &process) == 1) break;
    std::fclose(status);
    return process;
}

void Note(const char* request, const char* path) {
    const long process = AskingProcess();
    Share& share = TheShare();
    std::lock_guard lock(share.logLock);
    std::fprintf(share.log, "%ld %s %s\n", process, request, path);
    std::fflush(share.log);
}

bool IsFolder(const std::string& path) { return path == "/" || path == "/Inner"; }

bool IsFile(const std::string& path) {
    for (const std::string& name : TheShare().files)
        if (path == "/" + name || path == "/Inner/" + name) return true;
    return false;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    Note("getattr", path);
    std::memset(st, 0, sizeof *st);
    if (IsFolder(path)) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (IsFile(path)) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

int OpenDir(const char* path, fuse_file_info*) {
    Note("opendir", path);
    return IsFolder(path) ? 0 : -ENOENT;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    Note("readdir", path);
    if (!IsFolder(path)) return -ENOENT;
    std::this_thread::sleep_for(std::chrono::milliseconds(TheShare().delayMs));
    struct stat folder {};
    folder.st_mode = S_IFDIR;
    struct stat file {};
    file.st_mode = S_IFREG;
    fill(buffer, ".", &folder, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", &folder, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const std::string& name : TheShare().files)
        fill(buffer, name.c_str(), &file, 0, static_cast<fuse_fill_dir_flags>(0));
    if (std::strcmp(path, "/") == 0) fill(buffer, "Inner", &folder, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info*) {
    Note("open", path);
    return IsFile(path) ? 0 : -ENOENT;
}

int Read(const char* path, char*, size_t, off_t, fuse_file_info*) {
    Note("read", path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Share& share = TheShare();
    std::vector<char*> fuseArgs{argv[0]};
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log" && i + 1 < argc) logPath = argv[++i];
        else if (arg == "--delay-ms" && i + 1 < argc) share.delayMs = std::atoi(argv[++i]);
        else if (arg == "--file" && i + 1 < argc) share.files.emplace_back(argv[++i]);
        else fuseArgs.push_back(argv[i]);
    }
    if (!logPath) {
        std::fprintf(stderr, "usage: %s MOUNT-POINT --log FILE [--delay-ms N] [--file NAME]... [-o ...]\n", argv[0]);
        return 2;
    }
    share.log = std::fopen(logPath, "a");
    if (!share.log) {
        std::perror(logPath);
        return 1;
    }
    static char foreground[] = "-f";
    fuseArgs.push_back(foreground);

    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &ops, nullptr);
}
