#pragma once
// Replacing a file's content so that no reader, and no crash at any moment, ever finds it
// short or half written.
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "platform/FileOps.h"

namespace tolvane::platform {

enum class Replaced {
    Done,        // the file holds the new bytes
    NotCreated,  // no file could be made beside it: no folder, no rights, a read-only disk
    Failed,      // a write, flush or rename failed (a full disk, say); the old file is as it was
};

// Writes the bytes to a temporary file in the file's folder, flushes it, renames it over the
// file and flushes the folder, so that the file holds either its old bytes or the new ones.
//
// What is replaced: a link to a regular file, or a link to nothing yet, is followed and its
// target replaced or created; anything else that is not a regular file (a pipe, a device, a
// link to one of them) is itself replaced by a regular file, and what it pointed at is never
// touched. A folder is never replaced.
//
// Permissions: a regular file keeps its permission bits, with read and write added for its
// owner so that the program can read back what it wrote, and its owner and group where the
// system allows; a new file, or one that replaces something that was not a regular file,
// gets 0666 less the umask.
//
// Temporaries of earlier replacements of the same file that were interrupted (a kill, a power
// cut) are removed first; a failed replacement leaves none of its own behind. On success
// `written`, when given, holds what fstat tells of the new file as it was put in place; on a
// failure `error`, when given, holds the errno of the call that failed (ENOSPC, EACCES, ...).
enum class Links {
    Follow,   // as described above
    Replace,  // a link by the file's name is itself replaced; what it names is never touched
};
Replaced ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                               FileOps& ops = FileOps::System(), struct stat* written = nullptr,
                               Links links = Links::Follow, int* error = nullptr);

// What a replacement of the file writes: the end of its chain of links (each relative link
// read from the folder it really lies in) when that is a regular file or nothing yet,
// otherwise the file itself.
std::filesystem::path LinkTarget(const std::filesystem::path& file);

// Removes what interrupted replacements of the file left behind: files named
// ".<name>.tolvane-XXXXXX" in the folder where its replacements write, except those that a
// replacement still running (in this or another process) holds. Nothing else is touched.
void RemoveLeftoverTemporaries(const std::filesystem::path& file);

}  // namespace tolvane::platform
