#pragma once
// Throw-away Wine-style prefixes for tests, and the small file helpers tests share.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tolvane::test {

// A prefix folder of a test's own under the system's temporary folder, whose drive C: is its
// drive_c (dosdevices/c: -> ../drive_c). Removed when the object goes, with anything a test
// left read-only in it.
class PrefixFolder {
public:
    PrefixFolder(const PrefixFolder&) = delete;
    PrefixFolder& operator=(const PrefixFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path driveC() const { return root_ / "drive_c"; }
    std::filesystem::path systemReg() const { return root_ / "system.reg"; }
    std::filesystem::path serverFile() const { return driveC() / "windows" / "TL.dat"; }

protected:
    // tag names the folder, for whoever finds one left behind.
    explicit PrefixFolder(const std::string& tag);
    ~PrefixFolder();

private:
    std::filesystem::path root_;
};

// The prefix the program makes for itself: drive_c/windows and no registry file until a test
// writes one.
class TempPrefix : public PrefixFolder {
public:
    TempPrefix();

    // Adds drive <letter>: as a link to a new folder <root>/drive_<letter>; returns that folder.
    std::filesystem::path addDrive(char letter);
};

// A fresh empty folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const std::string& tag);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// Every entry below a folder, by path, with its owner, mode and, for a file, its bytes: what any
// write into the folder would change.
std::map<std::string, std::string> FolderState(const std::filesystem::path& folder);

// The lines of a text, without their line breaks.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace tolvane::test
