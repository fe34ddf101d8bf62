#pragma once
// The server file C:\WINDOWS\TL.dat and the one record it mirrors.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/FileOps.h"
#include "store/ServerRecord.h"

namespace tolvane {

// The missing server file could not be created; what() is "Cannot create file <path>".
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServerStore {
public:
    enum class State { Unbound, Open, Closed };

    // hostPath: where the file lives on this machine; windowsPath: how the program names it
    // (for the error text), Windows-1252.
    ServerStore(std::filesystem::path hostPath, std::string windowsPath, FileOps& ops = FileOps::System());
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    TServerRecord& record() { return record_; }
    const TServerRecord& record() const { return record_; }
    State state() const { return state_; }
    const std::filesystem::path& path() const { return path_; }

    // Loads the file, or creates it with the factory defaults when it is missing.
    // Throws StoreError when the missing file cannot be created.
    void OpenServerFile();
    // Writes the whole record. Never reports a failure; the record stays in memory.
    void SaveServerFile();
    // Factory defaults, then a save.
    void WriteDefaultServers();
    void CloseServerFile();

    // An existing file that could not be read is never written over by the program on its
    // own; the user's confirmed reset may replace it.
    bool IsProtected() const { return protected_; }
    void AllowOverwrite() { protected_ = false; }

private:
    bool ReadRecord(int fd);
    bool WriteWholeFile();
    void CloseHandle();

    FileOps& ops_;
    std::filesystem::path path_;
    std::string windowsPath_;
    TServerRecord record_{};
    State state_ = State::Unbound;
    int fd_ = -1;
    bool protected_ = false;
};

}  // namespace tolvane
