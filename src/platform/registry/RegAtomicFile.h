#pragma once
// Whole-file reads of the registry files.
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

}  // namespace tolvane::platform::reg
