#pragma once
// A throw-away Wine-style prefix for tests: dosdevices/c: -> drive_c, drive_c/windows,
// and no registry file until a test writes one. Removed when the object goes.
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::test {

class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path driveC() const { return root_ / "drive_c"; }
    std::filesystem::path systemReg() const { return root_ / "system.reg"; }
    std::filesystem::path serverFile() const { return driveC() / "windows" / "TL.dat"; }

    // Adds drive <letter>: as a link to a new folder <root>/drive_<letter>; returns that folder.
    std::filesystem::path addDrive(char letter);

private:
    std::filesystem::path root_;
};

// A fresh empty folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const std::string& tag);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// The lines of a text, without their line breaks.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace tolvane::test
