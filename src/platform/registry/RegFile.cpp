#include "platform/registry/RegFile.h"

#include "platform/registry/RegText.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

namespace tolvane::platform::reg {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::size_t SkipSpace(std::string_view s, std::size_t pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    return pos;
}

// The first character that is not white space, or '\0' for a blank line.
char FirstChar(std::string_view line) {
    line = WithoutCr(line);
    const std::size_t pos = SkipSpace(line, 0);
    return pos < line.size() ? line[pos] : '\0';
}

bool StartsWith(std::string_view s, std::size_t pos, std::string_view prefix) {
    return s.substr(pos, prefix.size()) == prefix;
}

KeyPath SplitPath(std::u16string_view path) {
    KeyPath parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Key paths as one text, their names joined by single backslashes; a name never holds one.
// Names that match without regard to case have the same length, so paths of different
// lengths never match.
std::u16string Joined(const KeyPath& path) {
    std::u16string text;
    for (const auto& name : path) {
        if (!text.empty()) text += u'\\';
        text += name;
    }
    return text;
}

// The same text for a path read from a file, where empty names are left out.
std::u16string Joined(std::u16string&& path) {
    bool clean = path.empty() || (path.front() != u'\\' && path.back() != u'\\');
    for (std::size_t i = 1; clean && i < path.size(); ++i) clean = !(path[i] == u'\\' && path[i - 1] == u'\\');
    if (clean) return std::move(path);
    std::u16string text;
    text.reserve(path.size());
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) {
            if (!text.empty()) text += u'\\';
            text.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return text;
}

// The path of a section header written with ASCII names and no escapes besides the "\\"
// between names, as nearly every header is: the text between the brackets as it stands.
// Nothing for any other header, which then goes through Unescape.
std::optional<std::string_view> PlainPath(std::string_view line, std::size_t start) {
    bool nameStarted = false;
    for (std::size_t pos = start; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == ']') {
            if (!nameStarted && pos > start) return std::nullopt;  // ends with a separator
            return line.substr(start, pos - start);
        }
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        if (c == '\\') {
            if (!nameStarted || pos + 1 >= line.size() || line[pos + 1] != '\\') return std::nullopt;
            ++pos;
            nameStarted = false;
            continue;
        }
        nameStarted = true;
    }
    return std::nullopt;
}

enum class Meeting { Apart, LeadsInto, Same };

// How a joined key path meets a plain header path: the same path, the path of a key above
// it, or neither.
Meeting Meet(std::u16string_view key, std::string_view plain) {
    std::size_t at = 0;
    for (const char16_t c : key) {
        if (at >= plain.size()) return Meeting::Apart;
        if (c == u'\\') {
            if (plain[at] != '\\') return Meeting::Apart;
            at += 2;  // a plain path separates its names by "\\"
            continue;
        }
        if (plain[at] == '\\' || !SameLetter(c, static_cast<char16_t>(plain[at]))) return Meeting::Apart;
        ++at;
    }
    if (at == plain.size()) return Meeting::Same;
    return !key.empty() && plain[at] == '\\' ? Meeting::LeadsInto : Meeting::Apart;
}

// Steps through the names of a joined path.
class Names {
public:
    explicit Names(std::u16string_view path) : rest_(path), done_(path.empty()) {}
    bool Next(std::u16string_view& name) {
        if (done_) return false;
        const std::size_t end = rest_.find(u'\\');
        name = rest_.substr(0, end);
        if (end == std::u16string_view::npos) done_ = true;
        else rest_.remove_prefix(end + 1);
        return true;
    }

private:
    std::u16string_view rest_;
    bool done_;
};

// Name by name, a shorter path before a longer one it leads into.
int ComparePaths(std::u16string_view a, std::u16string_view b) {
    Names as(a), bs(b);
    std::u16string_view x, y;
    for (;;) {
        const bool moreA = as.Next(x), moreB = bs.Next(y);
        if (!moreA || !moreB) return moreA == moreB ? 0 : (moreA ? 1 : -1);
        if (const int c = CompareNames(x, y)) return c;
    }
}

bool IsPrefixOf(std::u16string_view prefix, std::u16string_view path) {
    Names ps(prefix), ns(path);
    std::u16string_view x, y;
    while (ps.Next(x))
        if (!ns.Next(y) || !SameName(x, y)) return false;
    return true;
}

std::string Utf16Bytes(std::u16string_view text, bool withZero) {
    std::string bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    if (withZero) bytes.append(2, '\0');
    return bytes;
}

// Hex bytes as Wine reads them: "01,02,\" with the rest on the next line; each number as
// strtoul reads it (a "0x" in front allowed), at most 0xff. Returns false on malformed data,
// and then `openAtEnd` tells whether it asked for a line past the last. `line` is advanced
// past the continuation lines used.
bool ParseHex(const std::vector<std::string_view>& lines, std::size_t& line, std::size_t pos, std::string& out,
              bool& openAtEnd) {
    openAtEnd = false;
    std::string_view text = WithoutCr(lines[line]);
    const auto hex = [&](std::size_t at) { return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); };
    for (;;) {
        while (hex(pos)) {
            if (text[pos] == '0' && pos + 2 < text.size() && (text[pos + 1] | 0x20) == 'x' && hex(pos + 2)) pos += 2;
            unsigned value = 0;
            while (hex(pos)) {
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
                value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
                if (value > 0xFF) return false;
            }
            out.push_back(static_cast<char>(value));
            pos = SkipSpace(text, pos);
            if (pos < text.size() && text[pos] == ',') ++pos;
            pos = SkipSpace(text, pos);
        }
        pos = SkipSpace(text, pos);
        if (pos == text.size()) return true;
        if (text[pos] != '\\') return false;
        if (line + 1 >= lines.size()) {
            openAtEnd = true;
            return false;
        }
        ++line;
        text = WithoutCr(lines[line]);
        pos = SkipSpace(text, 0);
    }
}

std::string Stamp(const char* format, unsigned long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Whether a header ('[' at pos) is surely not the key's nor on its path: the header's text
// differs from the joined key at a character written as itself, every character before
// being written plainly, so that neither an escape nor a left-out empty name can make the
// two meet. `text` may run on past the header's line: a header that ends before the key
// does is apart either way. False leaves the header to be read in full.
bool PlainlyApart(std::string_view text, std::size_t pos, std::u16string_view key) {
    std::size_t at = pos + 1;
    for (const char16_t c : key) {
        if (at >= text.size()) return false;
        const char h = text[at];
        if (c == static_cast<unsigned char>(h) && c < 0x80 && h != '\\' && h != ']') {
            ++at;
            continue;
        }
        if (static_cast<unsigned char>(h) >= 0x80) return false;
        if (h == '\\') {
            if (c != u'\\' || at + 1 >= text.size() || text[at + 1] != '\\') return false;
            at += 2;
            continue;
        }
        const bool sameAsciiLetter = c < 0x80 && (c | 0x20) == (h | 0x20) && (h | 0x20) >= 'a' && (h | 0x20) <= 'z';
        if (h == ']' || c == u'\\' || !(sameAsciiLetter || (c >= 0x80 && SameLetter(c, static_cast<char16_t>(h)))))
            return true;
        ++at;
    }
    return false;
}

// The key as a header writes it when its names are plain ASCII: names joined by "\\".
// Nothing for any other key.
std::optional<std::string> PlainHeaderOf(std::u16string_view key) {
    std::string plain;
    plain.reserve(key.size() + 8);
    for (const char16_t c : key) {
        if (c >= 0x80 || c == u']') return std::nullopt;
        if (c == u'\\') plain += '\\';
        plain += static_cast<char>(c);
    }
    return plain;
}

// How many bytes at the start of a and b are the same, of the first n.
std::size_t SameBytes(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// PlainlyApart for a key with a plain header form, deciding most headers from their first
// byte that differs from that form: when both bytes there are characters written as
// themselves and not the same letter, nothing after can make the two meet.
bool PlainlyApart(std::string_view text, std::size_t pos, std::u16string_view key, const std::string& plainKey) {
    const std::size_t from = pos + 1;
    const std::size_t n = std::min(plainKey.size(), text.size() - std::min(from, text.size()));
    const std::size_t same = SameBytes(text.data() + from, plainKey.data(), n);
    if (same < n) {
        const char h = text[from + same], k = plainKey[same];
        const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        const bool literal = static_cast<unsigned char>(h) < 0x80 && h != '\\' && h != ']' && k != '\\';
        if (literal && !(letter(h) && (h | 0x20) == (k | 0x20))) return true;
    }
    return PlainlyApart(text, pos, key);
}

// The next section header at or after `from`: the header line's start and its '[' (both
// text.size() when there is none). A header is a line whose first character that is not
// white space is '['.
std::pair<std::size_t, std::size_t> NextHeader(std::string_view text, std::size_t from) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + from;
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p))))) {
        const char* start = p;
        while (start > begin && start[-1] != '\n' && std::isspace(static_cast<unsigned char>(start[-1]))) --start;
        if (start == begin || start[-1] == '\n')
            return {static_cast<std::size_t>(start - begin), static_cast<std::size_t>(p - begin)};
        ++p;
    }
    return {text.size(), text.size()};
}

// The text's lines from `from` (a line start) up to `to`, without their '\n'.
std::vector<std::string_view> LinesOf(std::string_view text, std::size_t from, std::size_t to) {
    std::vector<std::string_view> lines;
    while (from < to) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos || end > to) end = to;
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

}  // namespace

std::optional<RegFile> RegFile::Parse(std::string text) {
    RegFile file;
    const std::string_view all = file.storage_->emplace_back(std::move(text));
    std::size_t count = 1;
    for (const char* p = all.data(); (p = static_cast<const char*>(std::memchr(p, '\n', all.data() + all.size() - p)));
         ++p)
        ++count;
    file.lines_.reserve(count);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            file.lines_.push_back(all.substr(start));
            file.finalNewline_ = false;
            break;
        }
        file.lines_.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (file.lines_.empty() || WithoutCr(file.lines_.front()) != kHeader) return std::nullopt;
    file.crlf_ = file.lines_.front().size() > kHeader.size();
    file.IndexSections();
    return file;
}

RegFile RegFile::Empty() {
    RegFile file;
    file.lines_ = {kHeader, ";; All keys relative to REGISTRY\\\\Machine", ""};
    // Wine takes a registry without this line for a 32-bit installation.
    file.lines_.push_back(sizeof(void*) > 4 ? "#arch=win64" : "#arch=win32");
    return file;
}

KeyPath RegFile::PathFromCp1252(std::string_view keyPath) {
    return SplitPath(Utf16FromCp1252(keyPath));
}

RegFile::Section RegFile::ReadHeader(std::string_view line, std::size_t pos) {
    Section section;
    std::u16string path;
    if (const auto plain = PlainPath(line, pos + 1)) {
        section.plain = *plain;
        section.isPlain = true;
    } else if (Unescape(line, pos + 1, ']', path)) {
        section.path = Joined(std::move(path));
    } else {
        section.valid = false;
    }
    return section;
}

void RegFile::IndexSections() {
    sections_.clear();
    sections_.reserve(lines_.size() / 4);  // a wineboot registry has about one section in five lines
    for (std::size_t i = 0; i < lines_.size();) {
        if (const auto section = SectionAt(i)) {
            if (!sections_.empty()) sections_.back().end = i;
            sections_.push_back(std::move(*section));
            sections_.back().end = lines_.size();
            ++i;
            continue;
        }
        i = NextEntry(lines_, i);  // a header among a value's data lines is data
    }
}

std::optional<RegFile::Section> RegFile::SectionAt(std::size_t i) const {
    const std::string_view line = WithoutCr(lines_[i]);
    const std::size_t pos = SkipSpace(line, 0);
    if (pos == line.size() || line[pos] != '[') return std::nullopt;
    Section section = ReadHeader(line, pos);
    section.header = i;
    return section;
}

std::optional<RegFile::ValueLines> RegFile::ParseValue(const std::vector<std::string_view>& lines,
                                                       std::size_t line) {
    const std::string_view text = WithoutCr(lines[line]);
    ValueLines result;
    result.first = line;
    std::size_t pos = SkipSpace(text, 0);
    if (pos < text.size() && text[pos] == '@') {
        ++pos;
    } else if (pos < text.size() && text[pos] == '"') {
        const auto after = Unescape(text, pos + 1, '"', result.value.name);
        if (!after) return std::nullopt;
        pos = *after;
    } else {
        return std::nullopt;
    }
    pos = SkipSpace(text, pos);
    if (pos == text.size() || text[pos] != '=') return std::nullopt;
    result.dataStart = ++pos;
    pos = SkipSpace(text, pos);

    // From here on the value is there for Wine whatever its data: data it cannot read leaves
    // the value empty, of type REG_NONE (and so overrides an earlier line of the same name).
    const auto unreadable = [&](std::size_t end, bool openAtEnd) {
        result.value.type = kRegNone;
        result.value.data.clear();
        result.end = end;
        result.openAtEnd = openAtEnd;
        return result;
    };
    struct StringForm { std::string_view prefix; std::uint32_t type; };
    static constexpr StringForm kStringForms[] = {
        {"\"", kRegSz}, {"str:\"", kRegSz}, {"str(2):\"", kRegExpandSz}, {"str(7):\"", kRegMultiSz}};
    for (const auto& form : kStringForms) {
        if (!StartsWith(text, pos, form.prefix)) continue;
        std::u16string data;
        if (!Unescape(text, pos + form.prefix.size(), '"', data)) return unreadable(line + 1, false);
        result.value.type = form.type;
        result.value.data = Utf16Bytes(data, true);
        result.end = line + 1;
        return result;
    }
    if (StartsWith(text, pos, "dword:")) {
        const std::string digits(text.substr(pos + 6));
        const auto value = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        result.value.type = kRegDword;
        for (int i = 0; i < 4; ++i) result.value.data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        result.end = line + 1;
        return result;
    }
    if (StartsWith(text, pos, "hex:")) {
        result.value.type = kRegBinary;
        pos += 4;
    } else if (StartsWith(text, pos, "hex(")) {
        // Whatever strtoul makes of the type, as long as "):" follows where it stops.
        const std::string rest(text.substr(pos + 4));
        char* end = nullptr;
        const unsigned long type = std::strtoul(rest.c_str(), &end, 16);
        if (std::string_view(end).substr(0, 2) != "):") return unreadable(line + 1, false);
        result.value.type = static_cast<std::uint32_t>(type);
        pos += 4 + static_cast<std::size_t>(end - rest.c_str()) + 2;
    } else {
        return unreadable(line + 1, false);
    }
    std::size_t last = line;
    bool openAtEnd = false;
    if (!ParseHex(lines, last, pos, result.value.data, openAtEnd)) return unreadable(last + 1, openAtEnd);
    result.end = last + 1;
    return result;
}

std::size_t RegFile::NextEntry(const std::vector<std::string_view>& lines, std::size_t line) {
    // Only data with a backslash in its line can go on to the next line.
    const char first = FirstChar(lines[line]);
    if ((first != '"' && first != '@') || lines[line].find('\\') == std::string_view::npos) return line + 1;
    const auto value = ParseValue(lines, line);
    return value ? value->end : line + 1;
}

bool RegFile::ContinuesValue(std::string_view text, std::size_t start) {
    // Back over the lines above that hold a backslash: the line before them cannot go on.
    std::size_t from = start;
    while (from > 0) {
        const std::size_t previous = from >= 2 ? text.rfind('\n', from - 2) : std::string_view::npos;
        const std::size_t lineStart = previous == std::string_view::npos ? 0 : previous + 1;
        if (text.substr(lineStart, from - 1 - lineStart).find('\\') == std::string_view::npos) break;
        from = lineStart;
    }
    if (from == start) return false;
    std::size_t lineEnd = text.find('\n', start);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::vector<std::string_view> lines = LinesOf(text, from, std::max(lineEnd, start + 1));
    const std::size_t target = lines.size() - 1;
    std::size_t i = 0;
    while (i < target) i = NextEntry(lines, i);
    return i > target;
}

std::size_t RegFile::SafeEnd() const {
    const std::size_t count = lines_.size();
    if (count == 0 || lines_.back().find('\\') == std::string_view::npos) return count;
    // The last line holds a backslash: walk the lines from the last one that cannot go on.
    std::size_t i = count - 1;
    while (i > 0 && lines_[i - 1].find('\\') != std::string_view::npos) --i;
    while (i < count) {
        const std::size_t next = NextEntry(lines_, i);
        if (next >= count) {
            const auto value = FirstChar(lines_[i]) == '"' || FirstChar(lines_[i]) == '@' ? ParseValue(lines_, i)
                                                                                          : std::nullopt;
            return value && value->openAtEnd ? i : count;
        }
        i = next;
    }
    return count;
}

std::vector<RegFile::ValueLines> RegFile::ValuesOf(const Section& section) const {
    std::vector<ValueLines> values;
    for (std::size_t i = section.header + 1; i < section.end;) {
        const char first = FirstChar(lines_[i]);
        std::optional<ValueLines> value = first == '"' || first == '@' ? ParseValue(lines_, i) : std::nullopt;
        if (value) {
            i = value->end;
            values.push_back(std::move(*value));
        } else {
            ++i;
        }
    }
    return values;
}

std::u16string RegFile::PathOf(const Section& section) {
    if (!section.isPlain) return section.path;
    std::u16string path;
    path.reserve(section.plain.size());
    for (std::size_t i = 0; i < section.plain.size(); ++i) {
        path.push_back(static_cast<char16_t>(section.plain[i]));
        if (section.plain[i] == '\\') ++i;  // "\\" between names
    }
    return path;
}

bool RegFile::SamePath(const Section& section, std::u16string_view key) {
    if (section.isPlain) return Meet(key, section.plain) == Meeting::Same;
    return section.path.size() == key.size() && ComparePaths(section.path, key) == 0;
}

bool RegFile::LeadsInto(std::u16string_view key, const Section& section) {
    if (section.isPlain) return Meet(key, section.plain) != Meeting::Apart;
    return IsPrefixOf(key, section.path);
}

bool RegFile::KeyExists(const KeyPath& key) const {
    if (key.empty()) return true;
    const std::u16string joined = Joined(key);
    return std::any_of(sections_.begin(), sections_.end(),
                       [&](const Section& s) { return s.valid && LeadsInto(joined, s); });
}

const RegFile::Section* RegFile::LastSectionOf(const KeyPath& keyPath) const {
    const std::u16string key = Joined(keyPath);
    const Section* found = nullptr;
    for (const auto& s : sections_)
        if (s.valid && SamePath(s, key)) found = &s;
    return found;
}

std::optional<Value> RegFile::FindValue(const KeyPath& keyPath, std::u16string_view name) const {
    const std::u16string key = Joined(keyPath);
    std::optional<Value> found;
    for (const auto& s : sections_) {
        if (!s.valid || !SamePath(s, key)) continue;
        for (auto& v : ValuesOf(s))
            if (SameName(v.value.name, name)) found = std::move(v.value);
    }
    return found;
}

bool RegFile::IsRegistryText(std::string_view text) {
    return WithoutCr(text.substr(0, text.find('\n'))) == kHeader;
}

namespace {
// What a line before the first key says of the prefix's kind: 64-bit, 32-bit, or nothing.
std::optional<bool> ArchOfLine(std::string_view line) {
    line = WithoutCr(line);
    if (line == "#arch=win64") return true;
    if (line == "#arch=win32") return false;
    return std::nullopt;
}
bool IsSectionLine(std::string_view line) {
    const std::size_t pos = SkipSpace(line, 0);
    return pos < line.size() && line[pos] == '[';
}
}  // namespace

bool RegFile::Is64BitText(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (IsSectionLine(line)) break;
        if (const auto arch = ArchOfLine(line)) return *arch;
        start = end + 1;
    }
    return sizeof(void*) > 4;
}

bool RegFile::Is64Bit() const {
    for (const std::string_view line : lines_) {
        if (IsSectionLine(line)) break;
        if (const auto arch = ArchOfLine(line)) return *arch;
    }
    return sizeof(void*) > 4;
}

std::optional<std::string> RegFile::FromExport(std::string_view exported, const KeyPath& key) {
    if (exported.starts_with("\xEF\xBB\xBF")) exported.remove_prefix(3);
    constexpr std::string_view kExportHeader = "Windows Registry Editor Version 5.00";
    if (WithoutCr(exported.substr(0, exported.find('\n'))) != kExportHeader) return std::nullopt;
    std::string text(kHeader);
    text += "\n[";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i) text += "\\\\";
        text += Escape(key[i], "[]");
    }
    text += "]\n";
    // The lines after the first section header are that key's values; an export of one key
    // has no other section unless the key has subkeys, whose sections follow.
    bool inKey = false;
    for (std::size_t start = exported.find('\n'); start != std::string_view::npos && start < exported.size();) {
        ++start;
        std::size_t end = exported.find('\n', start);
        if (end == std::string_view::npos) end = exported.size();
        const std::string_view line = WithoutCr(exported.substr(start, end - start));
        if (IsSectionLine(line)) {
            if (inKey) break;
            inKey = true;
        } else if (inKey) {
            text.append(line);
            text += '\n';
        }
        start = end;
    }
    return text;
}

template <typename Visit>
void RegFile::ForEachSectionOf(std::string_view text, std::u16string_view key, bool withBelow, Visit&& visit) {
    // The first line is Wine's own header, never a section's.
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos) return;
    const std::optional<std::string> plainKey = PlainHeaderOf(key);
    auto [start, bracket] = NextHeader(text, first + 1);
    while (start < text.size()) {
        if (plainKey ? PlainlyApart(text, bracket, key, *plainKey) : PlainlyApart(text, bracket, key)) {
            std::tie(start, bracket) = NextHeader(text, bracket + 1);
            continue;
        }
        std::size_t lineEnd = text.find('\n', bracket);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const Section section = ReadHeader(WithoutCr(text.substr(start, lineEnd - start)), bracket - start);
        auto next = NextHeader(text, std::min(lineEnd + 1, text.size()));
        const bool meets = section.valid && (withBelow ? LeadsInto(key, section) : SamePath(section, key)) &&
                           !ContinuesValue(text, start);
        if (meets) {
            // The section runs on over headers that Wine reads as a value's data.
            while (next.first < text.size() && ContinuesValue(text, next.first)) {
                const std::size_t end = text.find('\n', next.second);
                next = NextHeader(text, end == std::string_view::npos ? text.size() : end + 1);
            }
            if (!visit(std::min(lineEnd + 1, text.size()), next.first)) return;
        }
        std::tie(start, bracket) = next;
    }
}

bool RegFile::KeyExistsIn(std::string_view text, const KeyPath& key) {
    if (key.empty()) return true;
    bool found = false;
    ForEachSectionOf(text, Joined(key), true, [&](std::size_t, std::size_t) {
        found = true;
        return false;
    });
    return found;
}

std::optional<Value> RegFile::FindValueIn(std::string_view text, const KeyPath& key, std::u16string_view name) {
    std::optional<Value> found;
    ForEachSectionOf(text, Joined(key), false, [&](std::size_t body, std::size_t end) {
        const std::vector<std::string_view> lines = LinesOf(text, body, end);
        for (std::size_t i = 0; i < lines.size();) {
            auto value = ParseValue(lines, i);
            if (!value) {
                ++i;
                continue;
            }
            i = value->end;
            if (SameName(value->value.name, name)) found = std::move(value->value);
        }
        return true;
    });
    return found;
}

std::string RegFile::Line(std::string_view text) const {
    std::string line(text);
    if (crlf_) line += '\r';
    return line;
}

void RegFile::ReplaceLines(std::size_t at, std::size_t count, const std::vector<std::string>& lines) {
    std::vector<std::string_view> views;
    views.reserve(lines.size());
    for (const std::string& line : lines) views.push_back(storage_->emplace_back(line));
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(at);
    lines_.erase(first, first + static_cast<std::ptrdiff_t>(count));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), views.begin(), views.end());

    // Sections before keep their places, headers among the new lines come in, headers among
    // the old ones go, and the sections after move along.
    std::vector<Section> sections;
    sections.reserve(sections_.size() + views.size());
    std::size_t i = 0;
    for (; i < sections_.size() && sections_[i].header < at; ++i) sections.push_back(std::move(sections_[i]));
    for (std::size_t k = at; k < at + views.size(); ++k)
        if (auto section = SectionAt(k)) sections.push_back(std::move(*section));
    for (; i < sections_.size(); ++i) {
        if (sections_[i].header < at + count) continue;
        sections_[i].header = sections_[i].header - count + views.size();
        sections.push_back(std::move(sections_[i]));
    }
    for (std::size_t k = 0; k < sections.size(); ++k)
        sections[k].end = k + 1 < sections.size() ? sections[k + 1].header : lines_.size();
    sections_ = std::move(sections);
}

void RegFile::CreateKey(const KeyPath& key, std::time_t now) {
    if (!KeyExists(key)) AddSection(key, now);
}

void RegFile::AddSection(const KeyPath& key, std::time_t now) {
    std::string header = "[";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i) header += "\\\\";
        header += Escape(key[i], "[]");
    }
    const auto seconds = static_cast<unsigned long long>(now);
    header += "] " + Stamp("%llu", seconds);
    const std::string time = "#time=" + Stamp("%llx", (seconds + kSecondsFrom1601To1970) * 10000000ULL);

    // Wine writes keys depth first in sorted order: go before the first key that sorts after.
    std::size_t at = lines_.size();
    const std::u16string joined = Joined(key);
    for (const auto& s : sections_) {
        if (s.valid && ComparePaths(PathOf(s), joined) > 0) {
            at = s.header;
            if (at > 0 && FirstChar(lines_[at - 1]) == '\0') --at;  // before the blank line that leads into it
            break;
        }
    }
    // A cut-short file whose last value asks for more data would take the new lines as
    // that data: the new key then goes before the last section instead.
    if (at == lines_.size() && SafeEnd() < lines_.size() && !sections_.empty() && sections_.back().header < SafeEnd())
        at = sections_.back().header;
    ReplaceLines(at, 0, {Line(""), Line(header), Line(time)});
}

void RegFile::SetString(const KeyPath& key, std::u16string_view name, std::u16string_view text, std::time_t now) {
    const std::string data = "\"" + Escape(text, "\"") + "\"";
    const std::u16string joined = Joined(key);
    std::optional<ValueLines> existing;
    for (const auto& s : sections_) {
        if (!s.valid || !SamePath(s, joined)) continue;
        for (auto& v : ValuesOf(s))
            if (SameName(v.value.name, name)) existing = std::move(v);
    }
    if (existing) {
        std::string line = std::string(lines_[existing->first].substr(0, existing->dataStart)) + data;
        ReplaceLines(existing->first, existing->end - existing->first, {Line(line)});
        return;
    }

    // A key that only lies on other keys' paths has no section yet: it needs its own.
    if (!LastSectionOf(key)) AddSection(key, now);
    const Section& section = *LastSectionOf(key);
    const std::string line =
        (name.empty() ? std::string("@=") : "\"" + Escape(name, "\"") + "\"=") + data;
    std::size_t at = section.header + 1;
    while (at < section.end && FirstChar(lines_[at]) == '#') ++at;  // #time, #class, #link
    for (const auto& v : ValuesOf(section)) {
        if (CompareNames(v.value.name, name) > 0) {
            at = v.first;
            break;
        }
        at = v.end;
    }
    at = std::min(at, SafeEnd());  // never where a cut-short value would take it as its data
    ReplaceLines(at, 0, {Line(line)});
}

std::vector<std::pair<std::u16string, Value>> RegFile::Values() const {
    std::vector<std::pair<std::u16string, Value>> out;
    for (const Section& section : sections_) {
        if (!section.valid) continue;
        const std::u16string path = PathOf(section);
        for (ValueLines& v : ValuesOf(section)) out.emplace_back(path, std::move(v.value));
    }
    return out;
}

std::string RegFile::Text() const {
    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines_) size += line.size() + 1;
    text.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || finalNewline_) text += '\n';
    }
    return text;
}

}  // namespace tolvane::platform::reg
