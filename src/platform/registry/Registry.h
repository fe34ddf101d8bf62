#pragma once
// HKEY_LOCAL_MACHINE of a Wine prefix, seen from one view (RegView): its system.reg, in
// Wine's own text format, while Wine is idle; Wine's own `reg` tool while the prefix's
// wineserver runs, since that holds the registry in memory and rewrites the file only now
// and then. Works like the registry object of the program's Windows origins: made per use,
// one key open at a time, names and text as Windows-1252 bytes (the A-calls).
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/FileOps.h"
#include "platform/registry/RegView.h"

namespace tolvane::platform {

namespace reg {
class RegFile;
struct FileSnapshot;
struct Value;
}  // namespace reg

// A registry error; what() is the message shown to the user, in Windows-1252,
// e.g. "Invalid data type for 'Server List'".
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    // HKEY_LOCAL_MACHINE backed by the given system.reg (it need not exist yet), in its
    // prefix's folder. The file is written through `ops`.
    explicit Registry(std::filesystem::path systemReg, RegView view = RegView::Native,
                      FileOps& ops = FileOps::System());

    // Open the key (path relative to the root, backslash separated, no leading backslash).
    // With canCreate a missing key is created (and written to the file at once, as Wine
    // does). Returns false when the key does not exist and may not be created, or the file
    // cannot be read or written; then no key is open.
    //
    // While Wine runs, a key that may be created is opened without asking Wine: a write
    // creates it anyway, so a choice costs one start of Wine's reg. The first read asks Wine
    // then (creating the key there if it is missing); when that fails, the key reads as
    // having no values.
    bool OpenKey(std::string_view keyPath, bool canCreate);
    void CloseKey();
    bool HasOpenKey() const;

    // Whether the open key holds a value of that name (false with no key open).
    bool ValueExists(std::string_view name) const;

    // A REG_SZ or REG_EXPAND_SZ value as literal text, up to its first zero character;
    // the empty text for a value of data size 0 whatever its type. Throws RegistryError
    // "Invalid data type for '<name>'" for another type with data, and
    // "Failed to get data for '<name>'" when it cannot be read.
    std::string ReadString(std::string_view name) const;

    // Writes a REG_SZ value; every other line of the file stays as it was and the file is
    // replaced atomically. Throws "Failed to set data for '<name>'" when no key is open or
    // the file cannot be written.
    //
    // A wineserver that starts while the file is being written may load the old file, and
    // would later save the old value back over the new one: so once the file is in place,
    // the value is written through Wine as well when a wineserver runs by then, and the file
    // is written again when it has been replaced meanwhile.
    void WriteString(std::string_view name, std::string_view value);

private:
    // OpenKey's work; false leaves no key open.
    bool Open(std::string_view keyPath, bool canCreate) const;
    // Finishes an open left until the first read; false when the key cannot be opened.
    bool Settle() const;
    // The key as this view names it in the file: Software\... under Software\Wow6432Node
    // for a 32-bit program in a 64-bit prefix.
    std::string KeyInFile(std::string_view key, bool file64Bit) const;
    // The open key's value of that name, from Wine or from the file as last loaded.
    std::optional<reg::Value> Find(std::string_view name) const;

    std::filesystem::path file_;
    RegView view_;
    FileOps& ops_;
    // The open key's state is completed by the first read after an open left until then, so
    // reads (const) may set it.
    mutable std::string openKey_;  // empty when none is open
    mutable std::string fileKey_;  // the open key's path in the file, while Wine is idle
    // While the wineserver runs: the open key's values as Wine holds them, as a registry file
    // with one section named fileKey_.
    mutable std::shared_ptr<const reg::RegFile> live_;
    // The key was opened, to be created if missing, without asking Wine yet.
    mutable bool settled_ = true;
    // The file as last read, kept while the file on disk stays the same, so that one use
    // (open, test, read) parses it once.
    mutable std::shared_ptr<reg::FileSnapshot> snapshot_;
};

}  // namespace tolvane::platform
