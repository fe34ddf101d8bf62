#pragma once
// One registry file in Wine's text format, kept line by line so that a change touches
// only the lines it must: every other key, value, comment and time stamp stays as it was.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform::reg {

using KeyPath = std::vector<std::u16string>;  // components below the file's root key

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

struct Value {
    std::u16string name;   // empty for the key's default value (@)
    std::uint32_t type = kRegNone;
    std::string data;      // the raw bytes; strings are UTF-16LE with their final zero
};

class RegFile {
public:
    // Nothing when the text does not start with Wine's header line.
    static std::optional<RegFile> Parse(std::string text);
    // A file with Wine's header and no keys, as Wine would start one.
    static RegFile Empty();

    // Splits "Software\Wine" (Windows-1252) at its backslashes.
    static KeyPath PathFromCp1252(std::string_view keyPath);

    // A key exists when it has a section of its own or lies on the path of one.
    bool KeyExists(const KeyPath& key) const;
    // The value as Wine would load it: a later line wins over an earlier one.
    std::optional<Value> FindValue(const KeyPath& key, std::u16string_view name) const;

    // Adds a section for the key in sorted place, stamped with the given time,
    // unless it exists already.
    void CreateKey(const KeyPath& key, std::time_t now);
    // Sets a REG_SZ value, replacing the value's lines or adding one line in sorted place.
    // The key's section is created first when the key has none.
    void SetString(const KeyPath& key, std::u16string_view name, std::u16string_view text, std::time_t now);

    std::string Text() const;

    // Every value as Wine loads the file, line by line in file order with its key (names
    // joined by single backslashes); of several lines for one value the last one counts.
    std::vector<std::pair<std::u16string, Value>> Values() const;
    // Is64BitText for this file.
    bool Is64Bit() const;

    // Look-ups straight on a file's text, for one read: they find the key's section headers
    // by their '[' and read only the lines of those sections, building nothing for the rest.
    // They answer as KeyExists and FindValue on the parsed text would.
    static bool IsRegistryText(std::string_view text);
    // Whether the file is a 64-bit prefix's: its "#arch=" line before the first key says so.
    // A file without one counts as this build's kind, as a Wine of the same build reads it.
    static bool Is64BitText(std::string_view text);
    // The values of one key as `reg export` writes them (text converted to UTF-8), as a
    // registry text holding them in the key's one section; nothing when it is not an export.
    static std::optional<std::string> FromExport(std::string_view exported, const KeyPath& key);
    static bool KeyExistsIn(std::string_view text, const KeyPath& key);
    static std::optional<Value> FindValueIn(std::string_view text, const KeyPath& key, std::u16string_view name);

private:
    struct Section {
        // Its path: as written in the header when that is plain ASCII names separated by
        // "\\" (nearly every header), otherwise read, its names joined by single backslashes.
        bool isPlain = false;
        std::string_view plain;
        std::u16string path;
        std::size_t header = 0;  // line of "[...]"
        std::size_t end = 0;     // one past its last line
        bool valid = true;       // false when the header cannot be read; Wine skips its values
    };
    struct ValueLines {
        Value value;
        std::size_t first = 0;
        std::size_t end = 0;        // one past its last (continuation) line
        std::size_t dataStart = 0;  // offset in the first line just past '='
        bool openAtEnd = false;     // its data ran out of lines while asking for one more
    };

    // A section's path, its names joined by single backslashes.
    static std::u16string PathOf(const Section& section);
    // Whether the section is that of the key (a joined path), or of the key or one below it.
    static bool SamePath(const Section& section, std::u16string_view key);
    static bool LeadsInto(std::u16string_view key, const Section& section);
    // The section that a header line (without its line ending) starts, '[' at pos.
    static Section ReadHeader(std::string_view line, std::size_t pos);
    // Calls visit(header line, '[' position, end of its section in text) for each section
    // header of the text whose path is, or leads into (withBelow), the joined key; visit
    // returns false to stop.
    template <typename Visit>
    static void ForEachSectionOf(std::string_view text, std::u16string_view key, bool withBelow, Visit&& visit);
    void IndexSections();
    // The section whose header is that line, if it is one.
    std::optional<Section> SectionAt(std::size_t line) const;
    void AddSection(const KeyPath& key, std::time_t now);
    std::vector<ValueLines> ValuesOf(const Section& section) const;
    // The value whose line is `line`, as Wine loads it: a line whose name and '=' read is a
    // value, and data Wine cannot read leaves it empty, of type REG_NONE. Nothing for a line
    // that is no value.
    static std::optional<ValueLines> ParseValue(const std::vector<std::string_view>& lines, std::size_t line);
    // The line after the entry at `line`: after a value, past the lines its data continues on.
    static std::size_t NextEntry(const std::vector<std::string_view>& lines, std::size_t line);
    // Whether Wine takes the line starting at `start` as more data of a value above it.
    static bool ContinuesValue(std::string_view text, std::size_t start);
    // Where new lines may go at the end of the file: before a value whose data runs to the
    // end of the file asking for more (a cut-short file), which they would otherwise complete.
    std::size_t SafeEnd() const;
    const Section* LastSectionOf(const KeyPath& key) const;
    // Puts the lines in place of `count` lines from `at`, and brings the section index up to
    // date without reading the rest of the file again.
    void ReplaceLines(std::size_t at, std::size_t count, const std::vector<std::string>& lines);
    std::string Line(std::string_view text) const;  // with the file's own line ending

    // The lines, without their '\n', as views of the text they came from: the file as read
    // and every line written since, held in storage_ (shared by copies, never changed).
    std::vector<std::string_view> lines_;
    std::shared_ptr<std::deque<std::string>> storage_ = std::make_shared<std::deque<std::string>>();
    bool finalNewline_ = true;
    bool crlf_ = false;
    std::vector<Section> sections_;
};

}  // namespace tolvane::platform::reg
