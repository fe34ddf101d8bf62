#pragma once
// A FUSE file system of the tests' own (fuse/TestShareFs.cpp) mounted for as long as the
// object lives: a folder that answers slowly, or a mount that claims to be a network share,
// with a record of every request the kernel passed on to it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::test {

class TestShare {
public:
    struct Options {
        int delayMs = 0;                 // how long listing a folder takes
        std::vector<std::string> files;  // empty files in its root and in its folder "Inner"
        std::string source;              // what the mount table shows as its source (fsname)
        std::string subtype;             // the mount table's type is "fuse." followed by this
    };

    // Why no share can be mounted here, or the empty text when one can.
    static std::string Unavailable();

    TestShare(std::filesystem::path mountPoint, const Options& options);
    ~TestShare();
    TestShare(const TestShare&) = delete;
    TestShare& operator=(const TestShare&) = delete;

    bool mounted() const { return mounted_; }
    // The requests ("readdir /Inner", ...) this process made since it was mounted.
    std::vector<std::string> Requests() const;

private:
    std::filesystem::path mountPoint_;
    std::filesystem::path log_;
    pid_t server_ = -1;
    bool mounted_ = false;
    std::size_t linesAtMount_ = 0;
};

}  // namespace tolvane::test
