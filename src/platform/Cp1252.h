#pragma once
// Windows-1252 ("ANSI") text, as the record and the registry's A-calls hold it.
// The window edge converts with these; nothing else in the program guesses at encodings.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

// UTF-8 text to Windows-1252 bytes; a character Windows-1252 cannot hold becomes '?'.
// Ill-formed UTF-8 sequences also become '?'.
std::string Cp1252FromUtf8(std::string_view utf8);

// Windows-1252 bytes to UTF-8. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Utf8FromCp1252(std::string_view cp1252);

// UTF-16LE bytes, as Windows tools write their text files (a leading byte-order mark is
// dropped), to UTF-8. An unpaired surrogate or an odd last byte becomes U+FFFD.
std::string Utf8FromUtf16Le(std::string_view bytes);

// The UTF-8 sequence at text[pos], with pos moved past it: its code point, or nothing when it
// is ill-formed (pos then moves past its first byte and the continuation bytes that follow).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// One Windows-1252 byte to its Unicode code point, and back (-1 when it has none).
char32_t UnicodeFromCp1252(unsigned char byte);
int Cp1252FromUnicode(char32_t codePoint);

}  // namespace tolvane::platform
