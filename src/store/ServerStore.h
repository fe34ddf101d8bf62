#pragma once
// The server file C:\WINDOWS\TL.dat and the one record it mirrors.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "store/ServerRecord.h"

namespace tolvane {

// The missing server file could not be created; what() is "Cannot create file <path>".
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServerStore {
public:
    // hostPath: where the file lives on this machine; windowsPath: how the program names it
    // (for the error text), Windows-1252.
    ServerStore(std::filesystem::path hostPath, std::string windowsPath,
                platform::FileOps& ops = platform::FileOps::System());
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    TServerRecord& record() { return record_; }
    const TServerRecord& record() const { return record_; }
    const std::filesystem::path& path() const { return path_; }

    // Loads the file, or creates it with the factory defaults when it is missing. Anything by
    // that name that is not a regular file, or that cannot be read, leaves the record empty and
    // is protected (below). Throws StoreError when the missing file cannot be created; a file
    // whose first save fails (a full disk) is not there until a later save succeeds.
    void OpenServerFile();
    // Writes the whole record. Never reports a failure; the record stays in memory.
    void SaveServerFile();
    // Factory defaults, then a save.
    void WriteDefaultServers();
    void CloseServerFile();

    // An existing file that could not be read, or anything by its name that is not a regular
    // file, is never written over by the program on its own; the user's confirmed reset may
    // replace it.
    bool IsProtected() const { return protected_; }
    void AllowOverwrite() { protected_ = false; }

private:
    // The bound file opened for reading and writing, if it is a regular file; -1 otherwise.
    int OpenExisting();
    void Reopen();
    bool ReadRecord(int fd);
    platform::Replaced WriteWholeFile();
    void SetFactoryDefaults();
    void CloseHandle();

    platform::FileOps& ops_;
    std::filesystem::path path_;
    std::string windowsPath_;
    TServerRecord record_{};
    // The file was found or made at start: saves may write it. A store whose file could not
    // be created stays unbound, and never writes.
    bool bound_ = false;
    int fd_ = -1;  // the file, held open between saves
    bool protected_ = false;
};

}  // namespace tolvane
