#include "platform/registry/RegFile.h"

#include "platform/registry/RegText.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    return clean ? std::move(path) : Joined(RegFile::PathFromUtf16(path));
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

// The text as lines: a line starts at the text's start or after a '\n' that is not its last
// byte, and ends at its '\n' or the text's end. The text's end stands for "past the last line".

// Where the line that starts at `start` ends: at its '\n', or the text's end.
std::size_t LineEnd(std::string_view text, std::size_t start) {
    const void* end = std::memchr(text.data() + start, '\n', text.size() - start);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data()) : text.size();
}

// Where the line after the one at `start` starts, or the text's end.
std::size_t NextLine(std::string_view text, std::size_t start) {
    return std::min(LineEnd(text, start) + 1, text.size());
}

// Where the line before the one at `start` (not the first) starts.
std::size_t PreviousLine(std::string_view text, std::size_t start) {
    const std::size_t end = start >= 2 ? text.rfind('\n', start - 2) : std::string_view::npos;
    return end == std::string_view::npos ? 0 : end + 1;
}

// The line at `start` as it stands, with any '\r' before its '\n'.
std::string_view RawLine(std::string_view text, std::size_t start) {
    return text.substr(start, LineEnd(text, start) - start);
}

std::string_view LineAt(std::string_view text, std::size_t start) { return WithoutCr(RawLine(text, start)); }

bool HoldsBackslash(std::string_view line) { return line.find('\\') != std::string_view::npos; }

// Whether the line before the one at `start` (not the first) holds a backslash.
bool LineBeforeHoldsBackslash(std::string_view text, std::size_t start) {
    for (std::size_t at = start - 1; at > 0 && text[at - 1] != '\n'; --at)
        if (text[at - 1] == '\\') return true;
    return false;
}

// Hex bytes as Wine reads them: "01,02,\" with the rest on the next line; each number as
// strtoul reads it (a "0x" in front allowed), at most 0xff. Returns false on malformed data,
// and then `openAtEnd` tells whether it asked for a line past the last. `line` is advanced
// past the continuation lines used.
bool ParseHex(std::string_view all, std::size_t& line, std::size_t pos, std::string& out, bool& openAtEnd) {
    openAtEnd = false;
    std::string_view text = LineAt(all, line);
    const auto hex = [&](std::size_t at) {
        return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
    };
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
        const std::size_t next = NextLine(all, line);
        if (next >= all.size()) {
            openAtEnd = true;
            return false;
        }
        line = next;
        text = LineAt(all, line);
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

// One value's lines in the text.
struct ValueLines {
    Value value;
    std::size_t first = 0;      // where its line starts
    std::size_t end = 0;        // where the line after its last (continuation) line starts
    std::size_t dataStart = 0;  // just past its '='
    bool openAtEnd = false;     // its data ran out of lines while asking for one more
};

bool MayStartValue(std::string_view line) {
    const char first = FirstChar(line);
    return first == '"' || first == '@';
}

// The value whose line starts at `line`, as Wine loads it: a line whose name and '=' read is
// a value, and data Wine cannot read leaves it empty, of type REG_NONE. Nothing for a line
// that is no value.
std::optional<ValueLines> ParseValue(std::string_view all, std::size_t line) {
    const std::string_view text = LineAt(all, line);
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
    ++pos;
    result.dataStart = line + pos;
    pos = SkipSpace(text, pos);

    // From here on the value is there for Wine whatever its data: data it cannot read leaves
    // the value empty, of type REG_NONE (and so overrides an earlier line of the same name).
    const auto unreadable = [&](std::size_t last, bool openAtEnd) {
        result.value.type = kRegNone;
        result.value.data.clear();
        result.end = NextLine(all, last);
        result.openAtEnd = openAtEnd;
        return result;
    };
    struct StringForm {
        std::string_view prefix;
        std::uint32_t type;
    };
    static constexpr StringForm kStringForms[] = {{"\"", kRegSz},
                                                  {"str:\"", kRegSz},
                                                  {"str(2):\"", kRegExpandSz},
                                                  {"str(7):\"", kRegMultiSz}};
    for (const auto& form : kStringForms) {
        if (!StartsWith(text, pos, form.prefix)) continue;
        std::u16string data;
        if (!Unescape(text, pos + form.prefix.size(), '"', data)) return unreadable(line, false);
        result.value.type = form.type;
        result.value.data = Utf16Bytes(data, true);
        result.end = NextLine(all, line);
        return result;
    }
    if (StartsWith(text, pos, "dword:")) {
        const std::string digits(text.substr(pos + 6));
        const auto value = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        result.value.type = kRegDword;
        for (int i = 0; i < 4; ++i) result.value.data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        result.end = NextLine(all, line);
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
        if (std::string_view(end).substr(0, 2) != "):") return unreadable(line, false);
        result.value.type = static_cast<std::uint32_t>(type);
        pos += 4 + static_cast<std::size_t>(end - rest.c_str()) + 2;
    } else {
        return unreadable(line, false);
    }
    std::size_t last = line;
    bool openAtEnd = false;
    if (!ParseHex(all, last, pos, result.value.data, openAtEnd)) return unreadable(last, openAtEnd);
    result.end = NextLine(all, last);
    return result;
}

// Where the entry after the one whose line starts at `line` starts: after a value, past the
// lines its data continues on.
std::size_t NextEntry(std::string_view text, std::size_t line) {
    // Only data with a backslash in its line can go on to the next line.
    const std::string_view raw = RawLine(text, line);
    if (!MayStartValue(raw) || !HoldsBackslash(raw)) return NextLine(text, line);
    const auto value = ParseValue(text, line);
    return value ? value->end : NextLine(text, line);
}

// The values between `from` and `end` (line starts), in file order.
std::vector<ValueLines> ValuesIn(std::string_view text, std::size_t from, std::size_t end) {
    std::vector<ValueLines> values;
    for (std::size_t at = from; at < end;) {
        std::optional<ValueLines> value = MayStartValue(RawLine(text, at)) ? ParseValue(text, at) : std::nullopt;
        if (value) {
            at = value->end;
            values.push_back(std::move(*value));
        } else {
            at = NextLine(text, at);
        }
    }
    return values;
}

// The path of a header line (without its line ending), '[' at pos, its names joined by
// single backslashes; nothing when the header cannot be read, and Wine skips its values.
std::optional<std::u16string> ReadHeader(std::string_view line, std::size_t pos) {
    std::u16string path;
    if (!Unescape(line, pos + 1, ']', path)) return std::nullopt;
    return Joined(std::move(path));
}

enum class Meeting { Apart, LeadsInto, Same };

// A key to look up: its joined path, and the way a header writes it when its names are plain.
struct KeyMatch {
    explicit KeyMatch(const KeyPath& key) : joined(Joined(key)), plain(PlainHeaderOf(joined)) {}
    std::u16string joined;
    std::optional<std::string> plain;
};

// How the key meets the path of the header whose line starts at `start` ('[' at bracket): the
// same path, the path of a key below it, or neither. Most headers are told apart by their
// first bytes, without finding where their line ends.
Meeting MeetHeader(std::string_view text, std::size_t start, std::size_t bracket, const KeyMatch& key) {
    if (key.plain ? PlainlyApart(text, bracket, key.joined, *key.plain) : PlainlyApart(text, bracket, key.joined))
        return Meeting::Apart;
    const std::optional<std::u16string> path = ReadHeader(LineAt(text, start), bracket - start);
    if (!path) return Meeting::Apart;
    if (path->size() == key.joined.size() && ComparePaths(*path, key.joined) == 0) return Meeting::Same;
    return IsPrefixOf(key.joined, *path) ? Meeting::LeadsInto : Meeting::Apart;
}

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

bool IsRegistryText(std::string_view text) { return WithoutCr(text.substr(0, text.find('\n'))) == kHeader; }

}  // namespace

std::optional<RegFile> RegFile::Parse(std::string text) {
    if (!IsRegistryText(text)) return std::nullopt;
    RegFile file;
    file.text_ = std::move(text);
    file.crlf_ = LineEnd(file.text_, 0) > kHeader.size();
    file.IndexSections();
    return file;
}

RegFile RegFile::Empty() {
    RegFile file;
    file.text_ = std::string(kHeader) + "\n;; All keys relative to REGISTRY\\\\Machine\n\n";
    // Wine takes a registry without this line for a 32-bit installation.
    file.text_ += sizeof(void*) > 4 ? "#arch=win64\n" : "#arch=win32\n";
    return file;
}

std::optional<RegFile> RegFile::FromExport(std::string_view exported, const KeyPath& key) {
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
    return Parse(std::move(text));
}

KeyPath RegFile::PathFromCp1252(std::string_view keyPath) { return PathFromUtf16(Utf16FromCp1252(keyPath)); }

KeyPath RegFile::PathFromUtf16(std::u16string_view path) {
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

void RegFile::IndexSections() {
    // A header is a line whose first character that is not white space is '['; the headers
    // are found by their '[' alone, without going through the lines between them. A header
    // line is data, though, when a value above runs on over it: only a value whose lines
    // hold backslashes can, so the entries are walked from the line after the last one
    // without a backslash, or from the last place already known to start an entry.
    sections_.clear();
    sections_.reserve(text_.size() / 128);   // a wineboot registry has a section in about 190 bytes
    std::size_t known = NextLine(text_, 0);  // Wine's header line is an entry of its own
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* p = begin + known;
         p < end && (p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)))); ++p) {
        const char* line = p;
        while (line > begin && line[-1] != '\n' && std::isspace(static_cast<unsigned char>(line[-1]))) --line;
        if (line == begin || line[-1] != '\n') continue;
        const auto start = static_cast<std::size_t>(line - begin);
        std::size_t entry = start;
        while (entry > known && LineBeforeHoldsBackslash(text_, entry)) entry = PreviousLine(text_, entry);
        while (entry < start) entry = NextEntry(text_, entry);
        known = entry;
        if (entry == start) sections_.push_back({start, static_cast<std::size_t>(p - begin), 0});
        else p = begin + entry - 1;  // on after the value that takes the line as its data
    }
    for (std::size_t k = 0; k < sections_.size(); ++k)
        sections_[k].end = k + 1 < sections_.size() ? sections_[k + 1].header : text_.size();
}

std::string_view RegFile::HeaderLine(const Section& section) const { return LineAt(text_, section.header); }

std::size_t RegFile::SafeEnd() const {
    const std::size_t size = text_.size();
    if (size == 0) return size;
    // The last line: the one that holds the text's last byte, or ends with it.
    const std::size_t lastEnd = text_.back() == '\n' ? size - 1 : size;
    const std::size_t cut = lastEnd > 0 ? text_.rfind('\n', lastEnd - 1) : std::string::npos;
    const std::size_t last = cut == std::string::npos ? 0 : cut + 1;
    if (!HoldsBackslash(RawLine(text_, last))) return size;
    // The last line holds a backslash: walk the lines from the last one that cannot go on.
    std::size_t i = last;
    while (i > 0 && LineBeforeHoldsBackslash(text_, i)) i = PreviousLine(text_, i);
    while (i < size) {
        const std::size_t next = NextEntry(text_, i);
        if (next >= size) {
            const auto value = MayStartValue(RawLine(text_, i)) ? ParseValue(text_, i) : std::nullopt;
            return value && value->openAtEnd ? i : size;
        }
        i = next;
    }
    return size;
}

bool RegFile::KeyExists(const KeyPath& keyPath) const {
    if (keyPath.empty()) return true;
    const KeyMatch key(keyPath);
    return std::any_of(sections_.begin(), sections_.end(),
                       [&](const Section& s) { return MeetHeader(text_, s.header, s.bracket, key) != Meeting::Apart; });
}

const RegFile::Section* RegFile::LastSectionOf(const KeyPath& keyPath) const {
    const KeyMatch key(keyPath);
    const Section* found = nullptr;
    for (const auto& s : sections_)
        if (MeetHeader(text_, s.header, s.bracket, key) == Meeting::Same) found = &s;
    return found;
}

std::optional<Value> RegFile::FindValue(const KeyPath& keyPath, std::u16string_view name) const {
    const KeyMatch key(keyPath);
    std::optional<Value> found;
    for (const auto& s : sections_) {
        if (MeetHeader(text_, s.header, s.bracket, key) != Meeting::Same) continue;
        for (auto& v : ValuesIn(text_, NextLine(text_, s.header), s.end))
            if (SameName(v.value.name, name)) found = std::move(v.value);
    }
    return found;
}

bool RegFile::Is64Bit() const {
    for (std::size_t at = 0; at < text_.size(); at = NextLine(text_, at)) {
        const std::string_view line = RawLine(text_, at);
        if (IsSectionLine(line)) break;
        if (const auto arch = ArchOfLine(line)) return *arch;
    }
    return sizeof(void*) > 4;
}

std::string RegFile::Line(std::string_view text) const {
    std::string line(text);
    if (crlf_) line += '\r';
    return line;
}

void RegFile::ReplaceLines(std::size_t at, std::size_t count, const std::vector<std::string>& lines) {
    // Lines that take the place of the last line, or follow it, where that has no line ending
    // of its own: they leave the file without one, as it was.
    const bool unterminated = at + count == text_.size() && !text_.empty() && text_.back() != '\n';
    std::string bytes;
    const std::size_t firstLine = unterminated && count == 0 ? 1 : 0;
    if (firstLine) bytes += '\n';
    for (std::size_t k = 0; k < lines.size(); ++k) {
        bytes += lines[k];
        if (k + 1 < lines.size() || !unterminated) bytes += '\n';
    }
    text_.replace(at, count, bytes);

    // Sections before keep their places, headers among the new lines come in, headers among
    // the old ones go, and the sections after move along.
    std::vector<Section> sections;
    sections.reserve(sections_.size() + lines.size());
    std::size_t i = 0;
    for (; i < sections_.size() && sections_[i].header < at; ++i) sections.push_back(sections_[i]);
    for (std::size_t line = at + firstLine; line < at + bytes.size(); line = NextLine(text_, line)) {
        const std::string_view text = LineAt(text_, line);
        const std::size_t pos = SkipSpace(text, 0);
        if (pos < text.size() && text[pos] == '[') sections.push_back({line, line + pos, 0});
    }
    for (; i < sections_.size(); ++i) {
        if (sections_[i].header < at + count) continue;
        Section moved = sections_[i];
        moved.header = moved.header - count + bytes.size();
        moved.bracket = moved.bracket - count + bytes.size();
        sections.push_back(moved);
    }
    for (std::size_t k = 0; k < sections.size(); ++k)
        sections[k].end = k + 1 < sections.size() ? sections[k + 1].header : text_.size();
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
    std::size_t at = text_.size();
    const std::u16string joined = Joined(key);
    for (const auto& s : sections_) {
        const std::optional<std::u16string> path = ReadHeader(HeaderLine(s), s.bracket - s.header);
        if (path && ComparePaths(*path, joined) > 0) {
            at = s.header;
            // before the blank line that leads into it
            if (at > 0 && FirstChar(RawLine(text_, PreviousLine(text_, at))) == '\0') at = PreviousLine(text_, at);
            break;
        }
    }
    // A cut-short file whose last value asks for more data would take the new lines as
    // that data: the new key then goes before the last section instead.
    if (at == text_.size() && SafeEnd() < text_.size() && !sections_.empty() && sections_.back().header < SafeEnd())
        at = sections_.back().header;
    ReplaceLines(at, 0, {Line(""), Line(header), Line(time)});
}

void RegFile::SetString(const KeyPath& key, std::u16string_view name, std::u16string_view text, std::time_t now) {
    const std::string data = "\"" + Escape(text, "\"") + "\"";
    const KeyMatch match(key);
    std::optional<ValueLines> existing;
    for (const auto& s : sections_) {
        if (MeetHeader(text_, s.header, s.bracket, match) != Meeting::Same) continue;
        for (auto& v : ValuesIn(text_, NextLine(text_, s.header), s.end))
            if (SameName(v.value.name, name)) existing = std::move(v);
    }
    if (existing) {
        const std::string line = text_.substr(existing->first, existing->dataStart - existing->first) + data;
        ReplaceLines(existing->first, existing->end - existing->first, {Line(line)});
        return;
    }

    // A key that only lies on other keys' paths has no section yet: it needs its own.
    if (!LastSectionOf(key)) AddSection(key, now);
    const Section& section = *LastSectionOf(key);
    const std::string line = (name.empty() ? std::string("@=") : "\"" + Escape(name, "\"") + "\"=") + data;
    std::size_t at = NextLine(text_, section.header);
    while (at < section.end && FirstChar(RawLine(text_, at)) == '#') at = NextLine(text_, at);  // #time, #class, #link
    for (const auto& v : ValuesIn(text_, NextLine(text_, section.header), section.end)) {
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
        const std::optional<std::u16string> path = ReadHeader(HeaderLine(section), section.bracket - section.header);
        if (!path) continue;
        for (ValueLines& v : ValuesIn(text_, NextLine(text_, section.header), section.end))
            out.emplace_back(*path, std::move(v.value));
    }
    return out;
}

}  // namespace tolvane::platform::reg
