// The prefix's drives and the host paths of Windows paths.
#include "platform/PrefixPaths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "platform/Cp1252.h"
#include "platform/Prefix.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

namespace tolvane::platform {

// Upper-cases ASCII a to z, and the bytes 0xE0 to 0xFE other than 0xF7, by subtracting 0x20 (0xE9
// becomes 0xC9). It maps the four listed bytes to their partners and returns every other byte
// unchanged, upper-case ones included.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

// The four-iterator std::equal is false when the lengths differ, so "readme.TXT" and "README.txt"
// match but "readme" and "readme.txt" do not.
bool SameFileName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldCase(static_cast<unsigned char>(x)) == FoldCase(static_cast<unsigned char>(y));
    });
}

// These flags let matches pick a fast path: any byte from 0x80 up clears ascii_, and any '?' sets
// placeholders_.
FileNameMatcher::FileNameMatcher(std::string_view windowsName)
    : windowsName_(windowsName), hostName_(Utf8FromCp1252(windowsName)) {
    for (char c : windowsName_) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
        if (c == '?') placeholders_ = true;
    }
}

bool FileNameMatcher::matches(std::string_view hostName) const {
    // Folding keeps the length of a character's UTF-8 form, so names of other lengths
    // cannot match unless a '?' stands for a character of any length.
    if (!placeholders_) {
        if (hostName.size() != hostName_.size()) return false;
        // With an all-ASCII name, the host bytes are compared in place without converting; a host
        // byte from 0x80 up cannot equal any ASCII byte.
        if (ascii_) {
            for (std::size_t i = 0; i < hostName.size(); ++i) {
                const unsigned char h = static_cast<unsigned char>(hostName[i]);
                if (h >= 0x80) return false;
                if (FoldCase(h) != FoldCase(static_cast<unsigned char>(hostName_[i]))) return false;
            }
            return true;
        }
    }
    // Otherwise the host name is converted to Windows-1252 and both names are compared folded,
    // which covers non-ASCII letters and names holding '?'.
    return SameFileName(Cp1252FromUtf8(hostName), windowsName_);
}

namespace {

constexpr const char* kDrivesKey = "Software\\Wine\\Drives";

std::string DeviceName(char lowerLetter) { return std::string(1, lowerLetter) + ":"; }

DriveType TypeFromRegistry(std::string_view value) {
    struct Known {
        const char* name;
        DriveType type;
    };
    // Matched with SameFileName, so "CDROM" and "CdRom" give CdRom as well as "cdrom".
    static constexpr std::array<Known, 5> kKnown = {{{"hd", DriveType::Fixed},
                                                     {"network", DriveType::Network},
                                                     {"floppy", DriveType::Removable},
                                                     {"cdrom", DriveType::CdRom},
                                                     {"ramdisk", DriveType::RamDisk}}};
    for (const Known& k : kKnown)
        if (SameFileName(value, k.name)) return k.type;
    return DriveType::Fixed;  // a value Wine does not know leaves the drive as it would be unnamed
}

// The folder entry that is the component, letter case ignored; an exact match wins.
std::optional<std::string> FindEntry(const fs::path& folder, std::string_view component) {
    const FileNameMatcher matcher(component);
    std::error_code ec;
    // The name as given is tried first, which saves listing the folder when the case already
    // agrees; symlink_status lets a dangling link count as an entry.
    if (fs::exists(fs::symlink_status(folder / matcher.hostName(), ec))) return matcher.hostName();
    // Otherwise the first listed entry that matches is taken, in whatever order the folder lists
    // them; an unreadable folder ends the loop with no match.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (matcher.matches(name)) return name;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Drive> Prefix::drives() const {
    std::vector<Drive> out;
    const fs::path devices = root_ / "dosdevices";
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        fs::path link = devices / DeviceName(letter);
        std::error_code ec;
        // symlink_status is used, so a device link whose target is gone still counts as a drive.
        if (!fs::exists(fs::symlink_status(link, ec))) continue;
        out.push_back({static_cast<char>(letter - 'a' + 'A'), std::move(link), DriveType::Fixed});
    }
    // With no drives, the registry is not read at all.
    if (out.empty()) return out;

    Registry registry(systemReg());
    // The key is opened without creating it; a missing key or an unusable file leaves every drive
    // Fixed.
    if (!registry.OpenKey(kDrivesKey, false)) return out;
    for (Drive& drive : out) {
        // Values are named by the lower-case device, so drive 'C' is looked up as "c:".
        const std::string name = DeviceName(static_cast<char>(drive.letter - 'A' + 'a'));
        if (!registry.ValueExists(name)) continue;
        try {
            drive.type = TypeFromRegistry(registry.ReadString(name));
        } catch (const RegistryError&) {
            // A value that is not text names no type Wine knows.
        }
    }
    return out;
}

std::optional<fs::path> Prefix::resolve(std::string_view windowsPath) const {
    // Only "X:\" or "X:/" starts a path; "C:" alone or "C:file" gives nothing.
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return std::nullopt;
    if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
    const unsigned char letter = static_cast<unsigned char>(windowsPath[0]);
    // isalpha alone may accept locale letters above 0x7F, so only ASCII letters are taken as drive
    // letters.
    if (!std::isalpha(letter) || letter >= 0x80) return std::nullopt;

    fs::path host = root_ / "dosdevices" / DeviceName(static_cast<char>(std::tolower(letter)));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(host, ec))) return std::nullopt;

    // Components as the system reads them: "." is dropped and ".." goes up, never past the
    // drive's root, so no path leaves its drive this way.
    std::vector<std::string_view> components;
    // Both separators split, and empty parts from doubled separators are skipped:
    // "C:\a\..\..\B//c" gives [B, c].
    std::string_view rest = windowsPath.substr(3);
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view component = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(component);
    }

    // Once a component finds no entry, later ones are not looked up and keep their given letters,
    // converted to UTF-8. With drive_c/windows present, "C:\WINDOWS\New\X.dat" becomes
    // dosdevices/c:/windows/New/X.dat.
    bool existing = true;
    for (std::string_view component : components) {
        std::optional<std::string> entry;
        if (existing) entry = FindEntry(host, component);
        if (entry) {
            host /= *entry;
        } else {
            existing = false;
            host /= Utf8FromCp1252(component);
        }
    }
    return host;
}

}  // namespace tolvane::platform
