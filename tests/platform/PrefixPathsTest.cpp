// Drive list and Windows path resolution over a real prefix folder and registry file.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempPrefix.h"
#include "platform/Prefix.h"
#include "platform/PrefixPaths.h"

namespace fs = std::filesystem;
using namespace tolvane::platform;
using tolvane::test::TempPrefix;
using tolvane::test::WriteFile;

// FileNameMatcher compares a Windows-1252 name with a UTF-8 host name letter by letter and folds
// case only, so a trailing blank, a missing letter, an underscore for a dot or a dropped accent
// makes the names differ.
TEST(FileNames, MatchIgnoringLetterCaseOnly) {
    struct Case {
        const char* windows;  // Windows-1252
        const char* host;     // UTF-8
        bool same;
    } cases[] = {
        {"Starcraft.exe", "Starcraft.exe", true},
        {"Starcraft.exe", "STARCRAFT.EXE", true},
        {"starcraft.exe", "StarCraft.Exe", true},
        {"Starcraft.exe", "Starcraft.exe ", false},
        {"Starcraft.exe", "Starcraft.ex", false},
        {"Starcraft.exe", "Starcraft_exe", false},
        {"Caf\xE9", "CAF\xC3\x89", true},  // e acute against E acute
        {"\x9A"
         "a",
         "\xC5\xA0"
         "A",
         true},                      // s caron against S caron
        {"\xFF", "\xC5\xB8", true},  // y diaeresis against Y diaeresis
        {"Caf\xE9", "Cafe", false},
        {"Starcraft.exe", "Starcraft.ex\xC3\xA9", false},  // same length in bytes, not in letters
        {"?mega", "\xCE\xA9mega", true},                   // '?' stands for a letter Windows-1252 lacks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameMatcher(c.windows).matches(c.host), c.same) << c.windows << " vs " << c.host;
    }
    EXPECT_TRUE(SameFileName("Bncache.dat", "BNCACHE.DAT"));
    EXPECT_FALSE(SameFileName("Bncache.dat", "Bncache.da"));
}

namespace {

// Puts a section body under the header lines Wine writes at the top of system.reg, so the drive
// types are read from a file shaped like Wine's own.
std::string WineRegistry(const std::string& body) {
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\Machine\n"
           "\n"
           "#arch=win64\n"
           "\n" +
           body;
}

}  // namespace

TEST(PrefixDrives, ListsLinkedLettersAToZWithTheirRegistryTypes) {
    TempPrefix dir;
    for (char letter : {'z', 'h', 'd', 'e', 'f', 'g', 'i', 'j'}) dir.addDrive(letter);
    // Entries Wine keeps beside the drives, which are no drives.
    fs::create_directory_symlink("/dev/null", dir.root() / "dosdevices" / "c::");
    fs::create_directory_symlink("/tmp", dir.root() / "dosdevices" / "unc");
    // k: has a type but no link, so it must not be listed; j: names an unknown type, z: holds a
    // dword rather than a string and g: says hd, and all three come out Fixed, while the letter
    // case of keys and values does not matter.
    WriteFile(dir.systemReg(), WineRegistry("[Software\\\\Wine\\\\Drives] 1765584000\n"
                                            "#time=1dc6bd2a6f3e8b0\n"
                                            "\"d:\"=\"cdrom\"\n"
                                            "\"E:\"=\"network\"\n"
                                            "\"f:\"=\"floppy\"\n"
                                            "\"g:\"=\"hd\"\n"
                                            "\"h:\"=\"ramdisk\"\n"
                                            "\"i:\"=\"CDROM\"\n"
                                            "\"j:\"=\"jukebox\"\n"
                                            "\"k:\"=\"cdrom\"\n"
                                            "\"z:\"=dword:00000005\n"));

    const std::vector<Drive> drives = Prefix(dir.root()).drives();

    struct Expected {
        char letter;
        DriveType type;
    } expected[] = {{'C', DriveType::Fixed},     {'D', DriveType::CdRom}, {'E', DriveType::Network},
                    {'F', DriveType::Removable}, {'G', DriveType::Fixed}, {'H', DriveType::RamDisk},
                    {'I', DriveType::CdRom},     {'J', DriveType::Fixed}, {'Z', DriveType::Fixed}};
    // Drives come sorted by letter, C first, whatever order the links were made in.
    ASSERT_EQ(drives.size(), std::size(expected));
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, expected[i].letter);
        EXPECT_EQ(drives[i].type, expected[i].type) << drives[i].letter;
        // Adding 32 turns the upper-case letter back into the link's lower-case name, e.g. 'D'
        // (68) into 'd' (100), giving dosdevices/d:.
        EXPECT_EQ(drives[i].root, dir.root() / "dosdevices" / (std::string(1, expected[i].letter + 32) + ":"));
    }
}

// With no registry types to read, every linked drive is Fixed; the first drive is one the
// temporary prefix already has, sorted ahead of D.
TEST(PrefixDrives, AreFixedWithoutARegistry) {
    TempPrefix dir;
    dir.addDrive('d');
    const std::vector<Drive> drives = Prefix(dir.root()).drives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[0].type, DriveType::Fixed);
    EXPECT_EQ(drives[1].type, DriveType::Fixed);
}

// For each component resolve picks the folder entry whose name matches ignoring case; from the
// first component with no match on, the rest of the path is kept as written.
TEST(PrefixResolve, MatchesEachComponentIgnoringCaseAndKeepsTheRest) {
    TempPrefix dir;
    const fs::path c = dir.root() / "dosdevices" / "c:";
    WriteFile(dir.driveC() / "Program Files" / "StarCraft" / "STARCRAFT.EXE", "x");
    WriteFile(dir.driveC() / "Jeux" / "caf\xC3\xA9" / "x.dat", "x");  // UTF-8 on the host
    // Two entries differing only in case: each spelling must resolve to its exact match, not to
    // whichever is found first.
    WriteFile(dir.driveC() / "Same" / "foo", "lower");
    WriteFile(dir.driveC() / "Same" / "FOO", "upper");
    dir.addDrive('d');

    struct Case {
        const char* windows;
        std::optional<fs::path> host;
    } cases[] = {
        {"C:\\Program Files\\Starcraft\\starcraft.exe", c / "Program Files" / "StarCraft" / "STARCRAFT.EXE"},
        {"c:/program files/starcraft/Starcraft.exe", c / "Program Files" / "StarCraft" / "STARCRAFT.EXE"},
        {"C:\\WINDOWS\\TL.dat", c / "windows" / "TL.dat"},
        {"C:\\windows\\New Folder\\Sub\\x.dat", c / "windows" / "New Folder" / "Sub" / "x.dat"},
        {"C:\\JEUX\\CAF\xC9\\X.DAT", c / "Jeux" / "caf\xC3\xA9" / "x.dat"},
        {"C:\\Same\\FOO", c / "Same" / "FOO"},
        {"C:\\Same\\foo", c / "Same" / "foo"},
        {"C:\\\\Program Files\\.\\StarCraft\\\\", c / "Program Files" / "StarCraft"},
        {"C:\\windows\\..\\..\\..\\system.reg", c / "system.reg"},
        {"D:\\", dir.root() / "dosdevices" / "d:"},
        {"E:\\x.dat", std::nullopt},
        {"C:", std::nullopt},
        {"C:x.dat", std::nullopt},
        {"\\windows\\TL.dat", std::nullopt},
        {"windows\\TL.dat", std::nullopt},
        {"\\\\server\\share\\x", std::nullopt},
        {"", std::nullopt},
    };
    // Empty components, '.' and trailing separators are dropped and '..' cannot climb above the
    // drive's root; a path without a drive letter and root separator, a UNC path, an empty one or
    // one on an unlinked drive yields nothing.
    const Prefix prefix(dir.root());
    for (const Case& k : cases) EXPECT_EQ(prefix.resolve(k.windows), k.host) << k.windows;

    using namespace std::string_view_literals;
    // The sv literal keeps the embedded NUL in the view, so a path with a NUL inside is refused
    // rather than read up to it.
    EXPECT_EQ(prefix.resolve("C:\\windows\\TL.dat\0\\..\\x"sv), std::nullopt);
}
