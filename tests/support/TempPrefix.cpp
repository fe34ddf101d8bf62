/*
 * Makes and removes throw-away prefix folders under the temporary folder, and holds the file
 * helpers tests share. MakeTempDir gives each PrefixFolder its root; the PrefixFolder constructor
 * links dosdevices/c: to drive_c, TempPrefix adds drive_c/windows, and addDrive links further
 * drives in the same way.
 */
#include "TempPrefix.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvane::test {

fs::path MakeTempDir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("tolvane-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the pattern returned is the
    // name of the folder it made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

PrefixFolder::PrefixFolder(const std::string& tag) : root_(MakeTempDir(tag)) {
    fs::create_directories(root_ / "dosdevices");
    // A relative link, so C: resolves inside the prefix wherever the prefix lies.
    fs::create_directory_symlink("../drive_c", root_ / "dosdevices" / "c:");
}

PrefixFolder::~PrefixFolder() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so the prefix goes.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped so that no folder a link points to, outside the prefix, has its
        // permissions changed.
        if (!it->is_symlink(ec) && it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator does not visit the root itself.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

TempPrefix::TempPrefix() : PrefixFolder("prefix") { fs::create_directories(driveC() / "windows"); }

fs::path TempPrefix::addDrive(char letter) {
    // Going through unsigned char keeps tolower defined for any char; 'D' gives the folder drive_d
    // and the link d:.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    fs::path folder = root() / (std::string("drive_") + lower);
    fs::create_directories(folder);
    fs::create_directory_symlink(fs::path("..") / folder.filename(),
                                 root() / "dosdevices" / (std::string(1, lower) + ":"));
    return folder;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::map<std::string, std::string> FolderState(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        // lstat records a link as itself rather than its target; an entry that cannot be read is
        // left out.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode);
        // A regular file of mode 33188 owned by uid 1000 holding "hi" gives "1000 33188 hi".
        if (S_ISREG(st.st_mode)) what += " " + ReadFile(entry.path());
        out[entry.path().string()] = what;
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // With no further break, end is npos and substr takes the rest: "a\n\nb\n" gives "a", ""
        // and "b", with no empty last line.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace tolvane::test
