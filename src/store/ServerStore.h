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

// Why a save did not reach the file, as the player is told it.
enum class SaveFailure {
    None,      // saved, or held back on purpose (see SaveServerFile): nothing to tell
    ReadOnly,  // the file is read-only (no write permission bit, as Wine shows Windows' read-only
               // attribute), or so is the disk it lies on
    NoRights,  // this user may not write the file, or make a file in its folder
    DiskFull,  // no room left on its disk, or the user's quota is spent
    Other,     // any other failure of the system's (a failing device, say)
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
    // The file as the program names it, Windows-1252.
    const std::string& windowsPath() const { return windowsPath_; }

    // Loads the file, or creates it with the factory defaults when it is missing. A file that
    // may be read but not written (read-only, another user's) is read all the same, and its
    // saves fail until that changes. Anything by that name that is not a regular file, or that
    // cannot be read, or a link leading out of home to anything but a server record, leaves the
    // record empty and is protected (below). Throws StoreError when the missing file cannot be
    // created; a file whose first save fails (a full disk) is not there until a later save
    // succeeds.
    void OpenServerFile();
    // Writes the whole record, and says why when it could not: the file left as it was, the
    // record stays in memory for the next save. A read-only file is never written over, as
    // Windows keeps a file of that attribute even from the administrator; only the player's
    // confirmed reset replaces it (AllowOverwrite). Held back on purpose, with nothing to tell:
    // a store whose file could not be made at start, a protected file (below), and a table that
    // another program put in the file since this store last read or wrote it (see ChangedOnDisk).
    SaveFailure SaveServerFile();
    // Whether the file now holds other bytes than this store last read or wrote: another
    // program (or a hand) changed or replaced it. A file that is gone holds nothing newer.
    bool ChangedOnDisk() const;
    // Reads the file again into the record, as at start; false when it cannot be read (the
    // record then stays as it was).
    bool Reload();
    // Factory defaults, then a save.
    SaveFailure WriteDefaultServers();
    void CloseServerFile();

    // An existing file that could not be read, anything by its name that is not a regular
    // file, or a link out of home to anything but a server record, is never written over by
    // the program on its own; the user's confirmed reset may replace it (a link, by a file of
    // its own in the link's place).
    bool IsProtected() const { return protected_; }
    // The player confirmed replacing whatever the file holds now: the next save writes over it,
    // even over a read-only file.
    void AllowOverwrite();

private:
    // The bound file opened for reading and writing, if it is a regular file; -1 otherwise.
    int OpenExisting();
    void Reopen();
    bool ReadRecord(int fd);
    // Whether the file is a link that leads out of home to anything but a server record.
    bool LeadsOutOfHome() const;
    platform::Replaced WriteWholeFile(int* error = nullptr);
    // Why the file, as it is now, may not be written over by this user.
    SaveFailure RefusesWrites() const;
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
    // The next save replaces whatever the file holds (the player confirmed a reset).
    bool overwrite_ = false;
    std::vector<std::filesystem::path> home_;
    // The file is a link out of home: a reset replaces the link, not what it names.
    bool replaceLink_ = false;
    // The bytes this store last read from the file or wrote to it.
    std::string seen_;
};

}  // namespace tolvane
