#pragma once
// File names as the game's file system sees them: Windows-1252 names that match without
// regard to letter case, held on the host as UTF-8 names of any case.
#include <string>
#include <string_view>

namespace tolvane::platform {

// A Windows-1252 byte in its upper-case form, as the system's own name lookups fold it.
unsigned char FoldCase(unsigned char c);

// Whether two Windows-1252 names are the same name, letter case ignored.
bool SameFileName(std::string_view a, std::string_view b);

// Matches host file names (UTF-8) against one Windows-1252 name, letter case ignored.
class FileNameMatcher {
public:
    explicit FileNameMatcher(std::string_view windowsName);

    bool matches(std::string_view hostName) const;
    // The name as a host file name (UTF-8), with the letters it was given.
    const std::string& hostName() const { return hostName_; }

private:
    std::string windowsName_;
    std::string hostName_;
    bool ascii_ = true;          // only ASCII letters and signs
    bool placeholders_ = false;  // holds '?', which stands for any character Windows-1252 lacks
};

}  // namespace tolvane::platform
