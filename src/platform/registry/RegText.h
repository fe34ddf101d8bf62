#pragma once
// Text as Wine's registry file holds it: UTF-16 names and data, written with C-style
// escapes (\" \\ \n \xNNNN ...) and compared without regard to letter case.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform::reg {

// Reads an escaped string that starts at text[pos] and ends at the first unescaped
// endChar. Returns the position just past endChar, or nothing when endChar never comes.
std::optional<std::size_t> Unescape(std::string_view text, std::size_t pos, char endChar, std::u16string& out);

// Escapes text the way Wine writes it; the characters in specials (and the backslash)
// get a backslash in front. A single zero at the very end is left out, as Wine does.
std::string Escape(std::u16string_view text, std::string_view specials);

// Windows-1252 bytes to UTF-16 and back; a character Windows-1252 cannot hold becomes '?'.
std::u16string Utf16FromCp1252(std::string_view cp1252);
std::string Cp1252FromUtf16(std::u16string_view utf16);

// Case-insensitive ordering of names, as the registry sorts and matches them.
int CompareNames(std::u16string_view a, std::u16string_view b);
inline bool SameName(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) == 0; }
// Whether two characters match as CompareNames matches them.
bool SameLetterIgnoringCase(char16_t a, char16_t b);
inline bool SameLetter(char16_t a, char16_t b) { return a == b || SameLetterIgnoringCase(a, b); }

}  // namespace tolvane::platform::reg
