// The registry on a system.reg that Wine's wineboot wrote (trimmed), without running Wine.
#include "platform/registry/Registry.h"

#include "TempPrefix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using tolvane::platform::Registry;
using tolvane::platform::RegistryError;
using tolvane::test::ReadFile;
using tolvane::test::SplitLines;
using tolvane::test::TempPrefix;
using tolvane::test::WriteFile;

namespace {

constexpr const char* kBattleNet = "Software\\Battle.net\\Configuration";
constexpr const char* kServerList = "Server List";
// What Wine wrote for the Battle.net value, as Windows-1252: "Kelmfest·é 10.0.0.1;cafébabe".
const std::string kWineWrittenAddress =
    "Kelmfest\xB7\xE9 10.0.0.1;caf\xE9"
    "babe";

// The one stretch where two files differ: what was taken out and what was put in.
struct Change {
    std::vector<std::string> removed, added;
};

Change Difference(const std::string& before, const std::string& after) {
    const auto a = SplitLines(before), b = SplitLines(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    return {{a.begin() + head, a.end() - tail}, {b.begin() + head, b.end() - tail}};
}

class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        original = ReadFile(fs::path(TOLVANE_TEST_DATA) / "wineboot-system.reg");
        ASSERT_FALSE(original.empty());
        WriteFile(prefix.systemReg(), original);
    }

    std::string Read(const std::string& key, const std::string& name) {
        Registry registry(prefix.systemReg());
        EXPECT_TRUE(registry.OpenKey(key, false)) << key;
        return registry.ReadString(name);
    }

    void Write(const std::string& key, const std::string& name, const std::string& value) {
        Registry registry(prefix.systemReg());
        ASSERT_TRUE(registry.OpenKey(key, true)) << key;
        registry.WriteString(name, value);
    }

    TempPrefix prefix;
    std::string original;
};

TEST_F(RegistryFile, ReadsStringsAsWineWroteThem) {
    struct Case {
        const char* key;
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {kBattleNet, kServerList, kWineWrittenAddress},
        {"SOFTWARE\\battle.NET\\configuration", "SERVER list", kWineWrittenAddress},
        {"Software\\Tolvane Fixture\\Expand", kServerList, "%SystemRoot%\\gx"},  // not expanded
        {"Software\\Tolvane Fixture\\EmptyString", kServerList, ""},
        {"Software\\Tolvane Fixture\\EmptyString", "", "default \"quoted\" \\back"},
        {"Software\\Tolvane Fixture\\EmptyBinary", kServerList, ""},  // data size 0
        {"Software\\Tolvane Fixture\\Dword", "No Such Value", ""},
        {"Software\\Microsoft\\Windows\\CurrentVersion", "programfilespath", "%ProgramFiles%"},
        // after a value whose data runs over continuation lines
        {"System\\CurrentControlSet\\Enum\\ROOT\\WINE\\WINEBUS", "Service", "winebus"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.key, c.name), c.expected) << c.key << " / " << c.name;
}

TEST_F(RegistryFile, ReadsUnescapedBytesAsWineDoes) {
    // Wine takes bytes past ASCII as UTF-8 and drops a byte that is not.
    WriteFile(prefix.systemReg(),
              original + "\n[Software\\\\Kelm] 1797120444\n\"A\"=\"caf\xC3\xA9\"\n\"B\"=\"caf\xE9\"\n");
    EXPECT_EQ(Read("Software\\Kelm", "A"), "caf\xE9");
    EXPECT_EQ(Read("Software\\Kelm", "B"), "caf");
}

TEST_F(RegistryFile, RefusesOtherTypesWithData) {
    for (const char* key : {"Software\\Tolvane Fixture\\Dword", "Software\\Tolvane Fixture\\Binary",
                            "Software\\Tolvane Fixture\\Multi"}) {
        Registry registry(prefix.systemReg());
        ASSERT_TRUE(registry.OpenKey(key, false));
        EXPECT_TRUE(registry.ValueExists(kServerList));
        try {
            registry.ReadString(kServerList);
            ADD_FAILURE() << key << " read as text";
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), "Invalid data type for 'Server List'");
        }
    }
    Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey("System\\CurrentControlSet\\Enum\\ROOT\\WINE\\WINEBUS", false));
    EXPECT_THROW(registry.ReadString("HardwareId"), RegistryError);
}

TEST_F(RegistryFile, OpensKeysThatWineWouldHave) {
    struct Case {
        const char* key;
        bool exists;
    };
    const Case cases[] = {
        {kBattleNet, true},
        {"software\\BATTLE.NET\\Configuration", true},
        {"Software\\Tolvane Fixture", true},  // only a parent of other keys, without a section
        {"Software\\Tolvane Fixture\\Missing", false},
        {"Software\\Tolvane", false},  // a prefix of a name is not a key
    };
    for (const auto& c : cases) {
        Registry registry(prefix.systemReg());
        EXPECT_EQ(registry.OpenKey(c.key, false), c.exists) << c.key;
        EXPECT_EQ(registry.HasOpenKey(), c.exists) << c.key;
    }
    Registry registry(prefix.systemReg());
    EXPECT_FALSE(registry.ValueExists(kServerList));  // no key open
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    EXPECT_TRUE(registry.ValueExists("server LIST"));
    EXPECT_FALSE(registry.ValueExists("Server"));
    registry.CloseKey();
    EXPECT_FALSE(registry.HasOpenKey());
    EXPECT_EQ(ReadFile(prefix.systemReg()), original);
}

TEST_F(RegistryFile, RewritingWhatWineWroteChangesNoByte) {
    Write(kBattleNet, kServerList, kWineWrittenAddress);
    EXPECT_EQ(ReadFile(prefix.systemReg()), original);
}

TEST_F(RegistryFile, WriteChangesOnlyItsOwnLines) {
    const std::string header = R"(\[Software\\\\Kelm\\\\Config\] \d+)";
    const std::string time = "#time=[0-9a-f]{15}";
    struct Case {
        const char* key;
        const char* name;
        std::vector<std::string> removed;
        std::vector<std::string> added;  // patterns; a new section comes with a blank line
    };
    const Case cases[] = {
        {"SOFTWARE\\BATTLE.NET\\CONFIGURATION",
         "server list",
         {R"("Server List"="Kelmfest\xb7\xe9 10.0.0.1;caf\x00e9babe")"},
         {R"("Server List"="1\.2\.3\.4")"}},
        {"Software\\Tolvane Fixture\\EmptyString", "Added", {}, {R"("Added"="1\.2\.3\.4")"}},
        {"Software\\Tolvane Fixture\\EmptyString", "", {R"(@="default \"quoted\" \\back")"}, {R"(@="1\.2\.3\.4")"}},
        {"Software\\Kelm\\Config", kServerList, {}, {header, time, R"("Server List"="1\.2\.3\.4")", ""}},
        {"Software\\Tolvane Fixture",
         kServerList,
         {},
         {R"(\[Software\\\\Tolvane Fixture\] \d+)", time, R"("Server List"="1\.2\.3\.4")", ""}},
    };
    for (const auto& c : cases) {
        WriteFile(prefix.systemReg(), original);
        Write(c.key, c.name, "1.2.3.4");
        const Change change = Difference(original, ReadFile(prefix.systemReg()));
        EXPECT_EQ(change.removed, c.removed) << c.key;
        ASSERT_EQ(change.added.size(), c.added.size()) << c.key;
        for (std::size_t i = 0; i < c.added.size(); ++i)
            EXPECT_TRUE(std::regex_match(change.added[i], std::regex(c.added[i]))) << change.added[i];
        EXPECT_EQ(Read(c.key, c.name), "1.2.3.4");
    }
}

TEST_F(RegistryFile, NewKeyGoesWhereWineSortsIt) {
    Write("Software\\Kelm\\Config", kServerList, "x");
    const std::string text = ReadFile(prefix.systemReg());
    const auto at = text.find("[Software\\\\Kelm\\\\Config]");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(text.find("[Software\\\\Classes\\\\Wow6432Node\\\\AppId]"), at);
    EXPECT_GT(text.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]"), at);
}

TEST_F(RegistryFile, TextSurvivesTheRoundTrip) {
    const std::string values[] = {
        "",
        "\"quoted\" back\\slash \\\\ends with\\",
        "caf\xE9"
        "babe \xB7 \x80 \x9F \xFF",  // past ASCII, one followed by hex digits
        "tab\tnew\nline\x01"
        "7 \x1B",  // control characters
        std::string(200, 'a') + ";" + std::string(60, 'b'),
    };
    for (const auto& value : values) {
        Write("Software\\Kelm\\Round [trip] \xE9", kServerList, value);
        EXPECT_EQ(Read("software\\kelm\\ROUND [TRIP] \xC9", kServerList), value);
    }
}

TEST_F(RegistryFile, CreatesAMissingFileThatWineAccepts) {
    fs::remove(prefix.systemReg());
    Registry reader(prefix.systemReg());
    EXPECT_FALSE(reader.OpenKey(kBattleNet, false));
    EXPECT_FALSE(fs::exists(prefix.systemReg()));

    Write(kBattleNet, kServerList, "1.2.3.4");
    const auto lines = SplitLines(ReadFile(prefix.systemReg()));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "WINE REGISTRY Version 2");
    EXPECT_EQ(lines[3], "#arch=win64");  // without it Wine takes the prefix for a 32-bit one
    EXPECT_EQ(Read(kBattleNet, kServerList), "1.2.3.4");
}

TEST_F(RegistryFile, LeavesAFileThatIsNoRegistryAlone) {
    const std::string notes = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n";
    WriteFile(prefix.systemReg(), notes);
    Registry registry(prefix.systemReg());
    EXPECT_FALSE(registry.OpenKey(kBattleNet, true));
    EXPECT_THROW(registry.WriteString(kServerList, "x"), RegistryError);
    EXPECT_EQ(ReadFile(prefix.systemReg()), notes);
}

TEST_F(RegistryFile, FailedWriteReportsAndKeepsTheFileWhole) {
    // A folder that is missing, and a file where the folder should be.
    const fs::path plainFile = prefix.root() / "plain";
    WriteFile(plainFile, "x");
    for (const fs::path& reg : {prefix.root() / "missing" / "system.reg", plainFile / "system.reg"}) {
        Registry registry(reg);
        EXPECT_FALSE(registry.OpenKey(kBattleNet, true)) << reg;
        try {
            registry.WriteString(kServerList, "1.2.3.4");
            ADD_FAILURE() << "write without an open key";
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'Server List'");
        }
    }

    // The disk refuses the new file half way (a file size limit stands in for a full disk).
    Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = original.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(registry.WriteString(kServerList, "1.2.3.4"), RegistryError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(prefix.systemReg()), original);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(prefix.root()))
        if (entry.path().filename().string().find("system.reg") != std::string::npos) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{prefix.systemReg()}) << "a temporary file was left behind";
}

TEST_F(RegistryFile, WriteThroughALinkReplacesItsTarget) {
    const fs::path target = prefix.root() / "real.reg";
    fs::rename(prefix.systemReg(), target);
    fs::create_symlink("real.reg", prefix.systemReg());
    Write(kBattleNet, kServerList, "1.2.3.4");
    EXPECT_TRUE(fs::is_symlink(prefix.systemReg()));
    EXPECT_EQ(Read(kBattleNet, kServerList), "1.2.3.4");
}

}  // namespace

// Wine may rewrite the file while a registry object is in use: what it reads is always the
// file as it is now, whether the file was replaced or rewritten in place at the same size.
TEST_F(RegistryFile, ReadsTheFileAsItIsNowAfterOthersChangeIt) {
    Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey(kBattleNet, false));
    ASSERT_TRUE(registry.ValueExists(kServerList));
    EXPECT_EQ(registry.ReadString(kServerList), kWineWrittenAddress);

    Write(kBattleNet, kServerList, "192.0.2.1");  // replaced through a new file
    EXPECT_EQ(registry.ReadString(kServerList), "192.0.2.1");

    // Rewritten in place: same file, same size, other text.
    std::string text = ReadFile(prefix.systemReg());
    const std::size_t at = text.find("\"192.0.2.1\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "\"192.0.2.9\"");
    WriteFile(prefix.systemReg(), text);
    EXPECT_EQ(registry.ReadString(kServerList), "192.0.2.9");
    EXPECT_TRUE(registry.ValueExists(kServerList));
}

// What an object wrote itself it need not read again, but a change by anyone else after
// that write is read, whether the file was replaced or rewritten in place.
TEST_F(RegistryFile, ReadsOthersChangesAfterItsOwnWrites) {
    Registry registry(prefix.systemReg());
    ASSERT_TRUE(registry.OpenKey("Software\\Kelm\\Config", true));  // writes the new key
    EXPECT_FALSE(registry.ValueExists(kServerList));
    Write("Software\\Kelm\\Config", kServerList, "192.0.2.1");
    EXPECT_EQ(registry.ReadString(kServerList), "192.0.2.1");

    registry.WriteString(kServerList, "192.0.2.2");
    EXPECT_EQ(registry.ReadString(kServerList), "192.0.2.2");
    std::string text = ReadFile(prefix.systemReg());
    const std::size_t at = text.find("\"192.0.2.2\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "\"192.0.2.9\"");
    WriteFile(prefix.systemReg(), text);
    EXPECT_EQ(registry.ReadString(kServerList), "192.0.2.9");
}

// A cut-short file whose last value asks for one more line of data: Wine reads that value
// as empty (REG_NONE) and would take any line added after it as its data. A write puts its
// lines before it, so every other value reads as before.
TEST(RegistryCutShort, AWriteLeavesEveryOtherValueAsWineReadsIt) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;  // where the write goes
    } cases[] = {
        {"new key sorting last", "WINE REGISTRY Version 2\n\n[A] 1\n\"a\"=hex:01,02,\\\n", "Zz\\Last"},
        {"new value in the last key", "WINE REGISTRY Version 2\n\n[A] 1\n\"a\"=hex:01,02,\\\n", "A"},
        {"data over two lines", "WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"1\"\n\"a\"=hex:01,\\\n  02,\\\n", "Zz"},
        {"line ends of Windows", "WINE REGISTRY Version 2\r\n\r\n[A] 1\r\n\"a\"=hex:01,02,\\\r\n", "A"},
        {"no final line ending", "WINE REGISTRY Version 2\n\n[A] 1\n\"a\"=hex:01,02,\\", "Zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempPrefix prefix;
        WriteFile(prefix.systemReg(), c.text);
        const auto valueOf = [&](const char* key, const char* name) {
            Registry registry(prefix.systemReg());
            if (!registry.OpenKey(key, false) || !registry.ValueExists(name)) return std::string("(none)");
            return "[" + registry.ReadString(name) + "]";
        };
        ASSERT_EQ(valueOf("A", "a"), "[]");  // empty, as Wine reads it
        {
            Registry registry(prefix.systemReg());
            ASSERT_TRUE(registry.OpenKey(c.key, true));
            registry.WriteString(kServerList, "new");
        }
        EXPECT_EQ(valueOf("A", "a"), "[]");
        EXPECT_EQ(valueOf(c.key, kServerList), "[new]");
        EXPECT_TRUE(ReadFile(prefix.systemReg()).starts_with("WINE REGISTRY Version 2"));
    }
}
