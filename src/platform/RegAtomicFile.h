#pragma once
// Whole-file reads and atomic replacement for the registry files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tolvane::platform::reg {

enum class ReadOutcome { Read, Missing, Failed };

// A registry file of a real prefix is a few megabytes; one past this is not read.
inline constexpr std::uint64_t kMaxFileBytes = 256ULL << 20;

// The file's bytes; Missing when there is no such file, Failed when it cannot be read, is
// not a regular file (a pipe, a device: never waited on) or is larger than kMaxFileBytes.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames
// it over the file, so readers see either the old or the new file whole. A link is
// followed and its target replaced. The old file's permissions are kept.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);
// The same, and on success `written` holds what stat tells of the new file as it was put in
// place, so that the writer can tell its own version from a later one.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, struct stat& written);

}  // namespace tolvane::platform::reg
