#pragma once
// One registry file in Wine's text format, kept as its text so that a change touches only
// the lines it must: every other key, value, comment and time stamp stays as it was.
#include <cstddef>
#include <cstdint>
#include <ctime>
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
    std::u16string name;  // empty for the key's default value (@)
    std::uint32_t type = kRegNone;
    std::string data;  // the raw bytes; strings are UTF-16LE with their final zero
};

class RegFile {
public:
    // Nothing when the text does not start with Wine's header line.
    static std::optional<RegFile> Parse(std::string text);
    // A file with Wine's header and no keys, as Wine would start one.
    static RegFile Empty();
    // The values of one key as `reg export` writes them (text converted to UTF-8), as a file
    // holding them in the key's one section; nothing when it is not an export.
    static std::optional<RegFile> FromExport(std::string_view exported, const KeyPath& key);

    // Splits "Software\Wine" (Windows-1252, or UTF-16) at its backslashes.
    static KeyPath PathFromCp1252(std::string_view keyPath);
    static KeyPath PathFromUtf16(std::u16string_view keyPath);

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

    const std::string& Text() const { return text_; }

    // Every value as Wine loads the file, line by line in file order with its key (names
    // joined by single backslashes); of several lines for one value the last one counts.
    std::vector<std::pair<std::u16string, Value>> Values() const;
    // Whether the file is a 64-bit prefix's: its "#arch=" line before the first key says so.
    // A file without one counts as this build's kind, as a Wine of the same build reads it.
    bool Is64Bit() const;

private:
    // A section as reading the file finds it: by its header line alone. Its path is read when
    // a look-up cannot tell it apart from the key's sooner, its values when they are asked for.
    struct Section {
        std::size_t header = 0;   // where its header line starts in the text
        std::size_t bracket = 0;  // where its '[' is
        std::size_t end = 0;      // where the next section's header line starts, or the text's end
    };

    void IndexSections();
    std::string_view HeaderLine(const Section& section) const;
    const Section* LastSectionOf(const KeyPath& key) const;
    void AddSection(const KeyPath& key, std::time_t now);
    // Where new lines may go at the end of the file: before a value whose data runs to the
    // end of the file asking for more (a cut-short file), which they would otherwise complete.
    std::size_t SafeEnd() const;
    // Puts the lines in place of the `count` bytes of whole lines from `at`, and brings the
    // section index up to date without reading the rest of the file again.
    void ReplaceLines(std::size_t at, std::size_t count, const std::vector<std::string>& lines);
    std::string Line(std::string_view text) const;  // with the file's own line ending

    std::string text_;
    bool crlf_ = false;
    std::vector<Section> sections_;
};

}  // namespace tolvane::platform::reg
