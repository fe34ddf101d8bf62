#pragma once
// The server file C:\WINDOWS\TL.dat and the one record it mirrors.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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
    // (for the error text), Windows-1252. home: the folders (the prefix's) into which a link by
    // the file's name is followed freely; elsewhere only to a file that reads as a server
    // record. Empty: links are followed anywhere.
    ServerStore(std::filesystem::path hostPath, std::string windowsPath,
                platform::FileOps& ops = platform::FileOps::System(), std::vector<std::filesystem::path> home = {});
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    TServerRecord& record() { return record_; }
    const TServerRecord& record() const { return record_; }
    const std::filesystem::path& path() const { return path_; }

    // Loads the file, or creates it with the factory defaults when it is missing. Anything by
    // that name that is not a regular file, or that cannot be read, or a link leading out of
    // home to anything but a server record, leaves the record empty and is protected (below). Throws StoreError when
    // the missing file cannot be created; a file whose first save fails (a full disk) is not there until a later save
    // succeeds.
    void OpenServerFile();
    // Writes the whole record. Never reports a failure; the record stays in memory. Never
    // writes over a table that another program put in the file since this store last read or
    // wrote it (see ChangedOnDisk).
    void SaveServerFile();
    // Whether the file now holds other bytes than this store last read or wrote: another
    // program (or a hand) changed or replaced it. A file that is gone holds nothing newer.
    bool ChangedOnDisk() const;
    // Reads the file again into the record, as at start; false when it cannot be read (the
    // record then stays as it was).
    bool Reload();
    // Factory defaults, then a save.
    void WriteDefaultServers();
    void CloseServerFile();

    // An existing file that could not be read, anything by its name that is not a regular
    // file, or a link out of home to anything but a server record, is never written over by
    // the program on its own; the user's confirmed reset may replace it (a link, by a file of
    // its own in the link's place).
    bool IsProtected() const { return protected_; }
    // The player confirmed replacing whatever the file holds now.
    void AllowOverwrite();

private:
    // The bound file opened for reading and writing, if it is a regular file; -1 otherwise.
    int OpenExisting();
    void Reopen();
    bool ReadRecord(int fd);
    // Whether the file is a link that leads out of home to anything but a server record.
    bool LeadsOutOfHome() const;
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
    std::vector<std::filesystem::path> home_;
    // The file is a link out of home: a reset replaces the link, not what it names.
    bool replaceLink_ = false;
    // The bytes this store last read from the file or wrote to it.
    std::string seen_;
};

}  // namespace tolvane
