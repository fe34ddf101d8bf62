/*
 * Converts between the escaped text of Wine's registry file and UTF-16, converts between
 * Windows-1252 and UTF-16, and orders names case-insensitively. Unescape reads ASCII runs, UTF-8
 * sequences and backslash escapes into UTF-16 units, and Escape writes the escapes it reads back.
 * Upcase is the single case mapping that both CompareNames and SameLetterIgnoringCase go through,
 * so matching and sorting always agree.
 */
#include "platform/registry/RegText.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <cstdio>

namespace tolvane::platform::reg {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only called after IsHexDigit, so anything that is not a digit or a lowercase letter is taken for
// 'A' to 'F'.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Code points past the basic plane become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600,
// giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Bytes past ASCII stand for themselves as UTF-8; a malformed sequence is dropped, as
// Wine drops it.
void AppendUtf8Sequence(std::string_view text, std::size_t& pos, std::u16string& out) {
    if (const std::optional<char32_t> cp = DecodeUtf8(text, pos)) AppendCodePoint(out, *cp);
}

// Simple uppercase over Latin-1, Latin Extended-A, Greek and Cyrillic; any other unit is returned
// unchanged, and 0xF7, 0x138, 0x149 and final sigma 0x3C2 have no capital here.
char16_t Upcase(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c == 0xB5) return 0x39C;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    // In most of this block the even unit is the capital (0x101 becomes 0x100), but from 0x139 to
    // 0x148 and from 0x179 the odd one is, so 0x13A becomes 0x139.
    if (c >= 0x100 && c <= 0x17E && c != 0x138 && c != 0x149) {
        const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179);
        const bool isLower = oddIsUpper ? (c % 2 == 0) : (c % 2 == 1);
        return isLower ? static_cast<char16_t>(c - 1) : c;
    }
    if (c == 0x192) return 0x191;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

}  // namespace

// out is cleared first, so a failed read leaves only what was decoded before the text ran out.
std::optional<std::size_t> Unescape(std::string_view text, std::size_t pos, char endChar, std::u16string& out) {
    out.clear();
    while (pos < text.size() && text[pos] != endChar) {
        // Plain ASCII runs, most of any registry file, go across in one step.
        std::size_t run = pos;
        while (run < text.size() && text[run] != endChar && text[run] != '\\' &&
               static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        if (run > pos) {
            const std::size_t at = out.size();
            out.resize(at + (run - pos));
            for (std::size_t i = 0; pos < run; ++i, ++pos) out[at + i] = static_cast<char16_t>(text[pos]);
            continue;
        }
        const char c = text[pos];
        if (static_cast<unsigned char>(c) >= 0x80) {
            AppendUtf8Sequence(text, pos, out);
            continue;
        }
        if (c != '\\') {
            out.push_back(static_cast<char16_t>(c));
            ++pos;
            continue;
        }
        // A backslash as the very last byte ends the loop with pos at the end, so the result is
        // nothing.
        if (++pos == text.size()) break;
        const char e = text[pos++];
        switch (e) {
        case 'a': out.push_back(u'\a'); break;
        case 'b': out.push_back(u'\b'); break;
        case 'e': out.push_back(char16_t{0x1B}); break;
        case 'f': out.push_back(u'\f'); break;
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case 'v': out.push_back(u'\v'); break;
        // A lone "\x" gives a literal 'x'; at most four hex digits are taken, so "\x12345" gives
        // 0x1234 followed by '5'.
        case 'x': {
            if (pos == text.size() || !IsHexDigit(text[pos])) {
                out.push_back(u'x');
                break;
            }
            unsigned value = 0;
            for (int i = 0; i < 4 && pos < text.size() && IsHexDigit(text[pos]); ++i)
                value = value * 16 + static_cast<unsigned>(HexValue(text[pos++]));
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        // At most three octal digits are taken: "\101" gives 'A', and "\0" followed by '9' gives 0
        // and then '9'.
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            unsigned value = static_cast<unsigned>(e - '0');
            for (int i = 0; i < 2 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++i)
                value = value * 8 + static_cast<unsigned>(text[pos++] - '0');
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        default:
            if (static_cast<unsigned char>(e) >= 0x80) AppendUtf8Sequence(text, --pos, out);
            else out.push_back(static_cast<char16_t>(e));
            break;
        }
    }
    // Reaching the end without endChar is a failure; otherwise the result skips past endChar.
    if (pos >= text.size()) return std::nullopt;
    return pos + 1;
}

std::string Escape(std::u16string_view text, std::string_view specials) {
    // Indexed by control code; '.' marks codes with no letter escape, which are written in octal
    // instead.
    static constexpr char kNamedEscapes[33] = ".......abtnvfr.............e....";
    std::string out;
    out.reserve(text.size() + 8);
    char buffer[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool last = i + 1 == text.size();
        const char16_t next = last ? u'\0' : text[i + 1];
        // The \x form is padded to four digits when a hex digit follows, since Unescape reads up
        // to four: U+00E9 followed by 'a' is written "\x00e9a", not "\xe9a". Surrogates are
        // written one unit at a time.
        if (c > 127) {
            const bool hexFollows = !last && next < 128 && IsHexDigit(static_cast<char>(next));
            std::snprintf(buffer, sizeof buffer, hexFollows ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
            out += buffer;
        } else if (c < 32) {
            if (c == 0 && last) continue;
            if (kNamedEscapes[c] != '.') {
                out += '\\';
                out += kNamedEscapes[c];
            } else {
                // Padding to three digits keeps a following octal digit out of the escape: 0x01
                // before '5' becomes "\0015".
                const bool octalFollows = !last && next >= u'0' && next <= u'7';
                std::snprintf(buffer, sizeof buffer, octalFollows ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
                out += buffer;
            }
        } else {
            const char a = static_cast<char>(c);
            if (a == '\\' || specials.find(a) != std::string_view::npos) out += '\\';
            out += a;
        }
    }
    return out;
}

std::u16string Utf16FromCp1252(std::string_view cp1252) {
    std::u16string out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) out.push_back(static_cast<char16_t>(UnicodeFromCp1252(static_cast<unsigned char>(c))));
    return out;
}

std::string Cp1252FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
            ++i;  // one character outside the basic plane: one '?'
        const int byte = Cp1252FromUnicode(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

bool SameLetterIgnoringCase(char16_t a, char16_t b) { return Upcase(a) == Upcase(b); }

// Units are compared after Upcase by their numeric value, so '_' (0x5F) sorts after 'z' (taken as
// 0x5A). When one name is a prefix of the other, the shorter sorts first: "Wine" comes before
// "WINE32".
int CompareNames(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ua = Upcase(a[i]);
        const char16_t ub = Upcase(b[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace tolvane::platform::reg
