#pragma once
// Whole-file reads of the registry files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tolvane::platform::reg {

enum class ReadOutcome { Read, Missing, Failed };

// The file's bytes; Missing when there is no such file, Failed when it cannot be read.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace tolvane::platform::reg
