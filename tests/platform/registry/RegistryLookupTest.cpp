// Looking up one key finds its sections by their headers alone and reads only their lines:
// it must answer as the whole file read value by value does, on the headers and lines where
// that could go astray.
#include "platform/registry/RegFile.h"
#include "platform/registry/RegText.h"

#include "TempPrefix.h"
#include "Wine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using tolvane::platform::reg::CompareNames;
using tolvane::platform::reg::KeyPath;
using tolvane::platform::reg::RegFile;
using tolvane::platform::reg::Utf16FromCp1252;
using tolvane::platform::reg::Value;

namespace {

// Sections whose headers differ from the keys looked up only in letter case, in escapes,
// in left-out empty names or in a longer last name; a '[' where a value goes on, inside a
// value and after white space; a key written in two sections; a header that never ends.
const std::string kTricky =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\Machine\n"
    "\n"
    "[software\\\\BATTLE.NET\\\\configuration2] 1797120444\n"
    "\"Server List\"=\"second\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Esc\\x0061ped] 1797120444\n"
    "\"A\"=\"by escape\"\n"
    "\n"
    "[Software\\\\\\\\Kelm\\\\\\\\Gaps\\\\] 1797120444\n"
    "\"A\"=\"gaps\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Caf\\x00e9] 1797120444\n"
    "\"A\"=\"by hex\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Utf\xC3\xA9] 1797120444\n"
    "\"A\"=\"by utf-8\"\n"
    "\"Bin\"=hex:01,02,\\\n"
    "[Software\\\\Kelm\\\\AfterContinuation] 1797120444\n"
    "\"A\"=\"[Software\\\\Kelm\\\\InsideValue]\"\n"
    "\n"
    "  \t[Software\\\\Kelm\\\\Indented] 1797120444\n"
    "\"A\"=\"indented\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Twice] 1797120444\n"
    "\"A\"=\"first\"\n"
    "\"B\"=\"only here\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Broken 1797120444\n"
    "\"A\"=\"never read\"\n"
    "\n"
    "[Software\\\\Kelm\\\\Twice] 1797120445\n"
    "\"a\"=\"second\"\n"
    "\n"
    "[Software\\\\Battle.net\\\\Configuration] 1797120444\n"
    "\"Bin\"=hex:00,\\\n"
    "  01,02\n"
    "\"Server List\"=\"at the end\"";  // no final line ending

struct Query {
    std::string key, name;  // Windows-1252
};

const Query kQueries[] = {
    {"Software\\Battle.net\\Configuration", "Server List"},
    {"Software\\Battle.net\\Configuration", "bin"},
    {"Software\\Battle.net\\Configuration2", "server list"},
    {"Software\\Battle.net\\Config", "Server List"},
    {"Software\\Battle.net", "Server List"},
    {"Software\\Kelm\\Escaped", "A"},
    {"Software\\Kelm\\Esc", "A"},
    {"Software\\Kelm\\Gaps", "A"},
    {"Software\\Kelm\\Caf\xE9", "A"},
    {"software\\kelm\\CAF\xC9", "a"},
    {"Software\\Kelm\\Utf\xC9", "A"},
    {"Software\\Kelm\\Utf\xE9", "Bin"},
    {"Software\\Kelm\\AfterContinuation", "A"},
    {"Software\\Kelm\\InsideValue", "A"},
    {"Software\\Kelm\\Indented", "A"},
    {"Software\\Kelm\\Twice", "A"},
    {"Software\\Kelm\\Twice", "B"},
    {"Software\\Kelm\\Broken", "A"},
    {"Software\\Kelm", "A"},
    {"Software", "A"},
    {"", "A"},
};

std::string Described(const std::optional<Value>& value) {
    if (!value) return "(none)";
    std::string text = "type " + std::to_string(value->type) + ":";
    for (const char c : value->data) text += std::to_string(static_cast<unsigned char>(c)) + ",";
    return text;
}

std::string Utf16Data(const char* ascii) {
    std::string data;
    for (const char* p = ascii; *p; ++p) data += std::string{*p, '\0'};
    return data + std::string(2, '\0');
}

// Keys and names in the registry's order, without regard to letter case.
struct KeyAndNameOrder {
    bool operator()(const std::pair<std::u16string, std::u16string>& a,
                    const std::pair<std::u16string, std::u16string>& b) const {
        if (const int c = CompareNames(a.first, b.first)) return c < 0;
        return CompareNames(a.second, b.second) < 0;
    }
};

// Every query looked up, and answered from all the file's values in file order (a later one
// of the same key and name in place of an earlier one), side by side.
void ExpectLookUpsAsTheWholeFile(const RegFile& file, const std::vector<Query>& queries) {
    std::map<std::pair<std::u16string, std::u16string>, Value, KeyAndNameOrder> held;
    for (auto& [path, value] : file.Values()) held[{path, value.name}] = value;
    for (const auto& q : queries) {
        const std::u16string name = Utf16FromCp1252(q.name);
        const auto found = held.find({Utf16FromCp1252(q.key), name});
        const std::optional<Value> last = found == held.end() ? std::nullopt : std::optional<Value>(found->second);
        EXPECT_EQ(Described(file.FindValue(RegFile::PathFromCp1252(q.key), name)), Described(last))
            << q.key << " / " << q.name;
    }
}

std::string WithCrlf(const std::string& text) { return std::regex_replace(text, std::regex("\n"), "\r\n"); }

TEST(RegistryLookup, AnswersAsTheWholeFileOnTrickyHeadersAndLines) {
    const std::vector<Query> queries(std::begin(kQueries), std::end(kQueries));
    // What the answers are, for the cases where finding a key's sections by their headers is
    // most likely to go wrong.
    struct Case {
        const char* key;
        const char* name;
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {"Software\\Battle.net\\Configuration", "Server List", Utf16Data("at the end")},
        {"Software\\Battle.net\\Configuration", "Bin", std::string("\0\1\2", 3)},
        {"Software\\Battle.net\\Configuration2", "Server List", Utf16Data("second")},
        {"Software\\Kelm\\Escaped", "A", Utf16Data("by escape")},
        {"Software\\Kelm\\Gaps", "A", Utf16Data("gaps")},
        {"software\\kelm\\CAF\xC9", "a", Utf16Data("by hex")},
        // Wine takes the header after a continuation as more data, finds none there and
        // empties the value; the lines after it stay in the same key.
        {"Software\\Kelm\\Utf\xC9", "Bin", std::string()},
        {"Software\\Kelm\\Utf\xC9", "A", Utf16Data("[Software\\Kelm\\InsideValue]")},
        {"Software\\Kelm\\AfterContinuation", "A", std::nullopt},
        {"Software\\Kelm\\Indented", "A", Utf16Data("indented")},
        {"Software\\Kelm\\Twice", "A", Utf16Data("second")},
        {"Software\\Kelm\\Twice", "B", Utf16Data("only here")},
        {"Software\\Kelm\\InsideValue", "A", std::nullopt},
        {"Software\\Kelm\\Broken", "A", std::nullopt},
    };
    struct Exists {
        const char* key;
        bool exists;
    };
    const Exists keys[] = {
        {"SOFTWARE\\battle.net", true},
        {"Software\\Kelm\\Escaped", true},
        {"Software\\Kelm\\Gaps", true},
        {"software\\kelm\\CAF\xC9", true},
        {"Software\\Kelm\\Indented", true},
        {"Software\\Kelm\\InsideValue", false},
        {"Software\\Kelm\\AfterContinuation", false},
        {"Software\\Kelm\\Broken", false},
        {"Software\\Battle", false},
    };
    for (const std::string& text : {kTricky, kTricky + "\n", WithCrlf(kTricky)}) {
        SCOPED_TRACE(text.substr(text.size() - 12));
        const std::optional<RegFile> file = RegFile::Parse(text);
        ASSERT_TRUE(file);
        for (const auto& c : cases) {
            const auto value = file->FindValue(RegFile::PathFromCp1252(c.key), Utf16FromCp1252(c.name));
            EXPECT_EQ(value ? std::optional<std::string>(value->data) : std::nullopt, c.data)
                << c.key << " / " << c.name;
        }
        for (const auto& k : keys) EXPECT_EQ(file->KeyExists(RegFile::PathFromCp1252(k.key)), k.exists) << k.key;
        ExpectLookUpsAsTheWholeFile(*file, queries);
    }
}

// A file changed line by line keeps its index of sections up to date: after each change it
// answers as the same text read afresh.
TEST(RegistryLookup, ChangedFileAnswersAsItsTextReadAfresh) {
    struct Change {
        const char* key;
        const char* name;
        const char* text;
    };  // no name: create the key
    const Change changes[] = {
        {"Software\\Kelm\\Middle", nullptr, nullptr},                        // a section between others
        {"Software\\Battle.net\\Configuration", "Bin", "two lines to one"},  // a value on two lines
        {"Software\\Kelm\\New", "A", "new"},                                 // a section and its value
        {"Software\\Kelm\\Twice", "B", "changed"},                           // in the first of two sections
        {"Software\\Kelm\\Twice", "C", "added"},                             // added to the last of them
    };
    std::vector<Query> queries(std::begin(kQueries), std::end(kQueries));
    queries.push_back({"Software\\Kelm\\Middle", "A"});
    queries.push_back({"Software\\Kelm\\New", "A"});
    queries.push_back({"Software\\Kelm\\Twice", "C"});

    std::optional<RegFile> doc = RegFile::Parse(kTricky + "\n");
    ASSERT_TRUE(doc);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.key);
        const KeyPath key = RegFile::PathFromCp1252(change.key);
        if (change.name) doc->SetString(key, Utf16FromCp1252(change.name), Utf16FromCp1252(change.text), 1797120444);
        else doc->CreateKey(key, 1797120444);
        const std::string text = doc->Text();
        const std::optional<RegFile> afresh = RegFile::Parse(text);
        ASSERT_TRUE(afresh);
        for (const auto& q : queries) {
            const KeyPath path = RegFile::PathFromCp1252(q.key);
            const std::u16string name = Utf16FromCp1252(q.name);
            EXPECT_EQ(doc->KeyExists(path), afresh->KeyExists(path)) << q.key;
            EXPECT_EQ(Described(doc->FindValue(path, name)), Described(afresh->FindValue(path, name)))
                << q.key << " / " << q.name;
        }
        ExpectLookUpsAsTheWholeFile(*doc, queries);
    }
    EXPECT_EQ(Described(doc->FindValue(RegFile::PathFromCp1252("Software\\Kelm\\Twice"), u"C")),
              Described(Value{u"C", tolvane::platform::reg::kRegSz, Utf16Data("added")}));
}

TEST(RegistryLookup, TellsARegistryFileByItsFirstLine) {
    struct Case {
        std::string text;
        bool isRegistry;
    };
    const Case cases[] = {
        {"WINE REGISTRY Version 2", true},
        {"WINE REGISTRY Version 2\r\n[A] 1\n", true},
        {"", false},
        {"\nWINE REGISTRY Version 2\n", false},
        {"WINE REGISTRY Version 22\n", false},
        {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RegFile::Parse(c.text).has_value(), c.isRegistry) << c.text;
}

// A whole registry as Wine's wineboot writes it: keys of every kind of name, looked up as
// written and in other letter case.
TEST(RegistryLookup, AnswersAsTheWholeFileOnAWinebootRegistry) {
    if (!tolvane::test::WineMissing().empty()) GTEST_SKIP() << "Wine is not installed";
    const std::string text = tolvane::test::ReadFile(tolvane::test::WinebootPrefix() / "system.reg");
    const std::regex header(R"(^\[((?:[^\\\]]|\\\\)+)\])");
    const std::regex value(R"re(^"([^"\\]*)"=)re");
    std::vector<Query> queries;
    std::size_t seen = 0;
    std::string key;
    for (const std::string& line : tolvane::test::SplitLines(text)) {
        std::smatch m;
        if (std::regex_search(line, m, header)) {
            key = std::regex_replace(m[1].str(), std::regex(R"(\\\\)"), "\\");
            if (key.find("\\x") != std::string::npos || seen++ % 40 != 0) key.clear();
            if (!key.empty()) queries.push_back({key, "No Such Value"});
        } else if (!key.empty() && std::regex_search(line, m, value)) {
            queries.push_back({key, m[1]});
            std::string upper = key;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            queries.push_back({upper, m[1]});
        }
    }
    ASSERT_GT(queries.size(), 100u);
    const std::optional<RegFile> file = RegFile::Parse(text);
    ASSERT_TRUE(file);
    ExpectLookUpsAsTheWholeFile(*file, queries);
    for (const auto& q : queries) EXPECT_TRUE(file->KeyExists(RegFile::PathFromCp1252(q.key))) << q.key;
}

}  // namespace
