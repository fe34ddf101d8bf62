#include "platform/registry/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/registry/RegAtomicFile.h"
#include "platform/registry/RegFile.h"
#include "platform/registry/RegText.h"
#include "platform/registry/RegWineServer.h"

#include <ctime>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace tolvane::platform {

namespace {

using reg::RegFile;

enum class Load { Ok, Missing, Unusable };

// What tells one version of the file from another: a write by this program or by Wine
// replaces the file (a new inode) and stamps it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const struct stat& st) { return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
}

std::string Quoted(const char* message, std::string_view name) {
    return std::string(message) + " '" + std::string(name) + "'";
}

// The open key is kept as "\" followed by its path, so that the root key is not empty.
std::string_view KeyOf(const std::string& openKey) { return std::string_view(openKey).substr(1); }

}  // namespace

namespace reg {
struct FileSnapshot {
    FileSnapshot(FileStamp stamp, RegFile file) : stamp(stamp), file(std::move(file)) {}
    FileStamp stamp;
    RegFile file;
    // The last value looked up in this file, so that asking whether a value exists and then
    // reading it looks it up once.
    std::string lastKey, lastName;
    std::optional<reg::Value> lastValue;
    bool looked = false;
};
}  // namespace reg

namespace {

// Reads the file, or reuses the snapshot when the file has not changed since: Missing when it
// does not exist, Unusable when it cannot be read or is not a registry file (then it is never
// overwritten).
Load LoadFile(const std::filesystem::path& file, std::shared_ptr<reg::FileSnapshot>& snapshot) {
    // Stamped before reading, so that a change while reading makes the next use read again.
    const std::optional<FileStamp> stamp = StampOf(file);
    if (snapshot && stamp && snapshot->stamp == *stamp) return Load::Ok;
    snapshot.reset();
    std::string bytes;
    switch (reg::ReadWholeFile(file, bytes)) {
    case reg::ReadOutcome::Missing: return Load::Missing;
    case reg::ReadOutcome::Failed: return Load::Unusable;
    case reg::ReadOutcome::Read: break;
    }
    std::optional<RegFile> parsed = RegFile::Parse(std::move(bytes));
    if (!parsed) return Load::Unusable;
    // Without a stamp (inode 0) the snapshot serves this use only.
    snapshot = std::make_shared<reg::FileSnapshot>(stamp.value_or(FileStamp{}), std::move(*parsed));
    return Load::Ok;
}

// The file for a change: taken out of the snapshot, which the change makes stale.
RegFile TakeFile(std::shared_ptr<reg::FileSnapshot>& snapshot) {
    RegFile doc = std::move(snapshot->file);
    snapshot.reset();
    return doc;
}

// Writes the changed file in place of the old one. What was written becomes the snapshot, so
// the next use reads it again only if someone else changes the file meanwhile.
bool Save(const std::filesystem::path& file, RegFile&& doc, std::shared_ptr<reg::FileSnapshot>& snapshot,
          FileOps& ops) {
    snapshot.reset();
    struct stat written {};
    if (ReplaceFileAtomically(file, doc.Text(), ops, &written) != Replaced::Done) return false;
    snapshot = std::make_shared<reg::FileSnapshot>(StampOf(written), std::move(doc));
    return true;
}

// The value in the snapshot's file.
const std::optional<reg::Value>& FindValue(reg::FileSnapshot& snapshot, std::string_view key, std::string_view name) {
    if (!snapshot.looked || snapshot.lastKey != key || snapshot.lastName != name) {
        snapshot.lastValue = snapshot.file.FindValue(RegFile::PathFromCp1252(key), reg::Utf16FromCp1252(name));
        snapshot.lastKey = key;
        snapshot.lastName = name;
        snapshot.looked = true;
    }
    return snapshot.lastValue;
}

}  // namespace

Registry::Registry(std::filesystem::path systemReg, RegView view, FileOps& ops)
    : file_(std::move(systemReg)), view_(view), ops_(ops) {}

std::string Registry::KeyInFile(std::string_view key, bool file64Bit) const {
    if (view_ != RegView::Bits32 || !file64Bit) return std::string(key);
    const std::size_t cut = key.find('\\');
    const std::string_view first = key.substr(0, cut);
    if (!reg::SameName(reg::Utf16FromCp1252(first), u"Software")) return std::string(key);
    if (cut == std::string_view::npos) return std::string(key) + "\\Wow6432Node";
    const std::string_view rest = key.substr(cut + 1);
    if (reg::SameName(reg::Utf16FromCp1252(rest.substr(0, rest.find('\\'))), u"Wow6432Node")) return std::string(key);
    return std::string(first) + "\\Wow6432Node\\" + std::string(rest);
}

bool Registry::OpenKey(std::string_view keyPath, bool canCreate) {
    CloseKey();
    if (canCreate && reg::WineServerRunning(file_.parent_path())) {
        openKey_ = "\\" + std::string(keyPath);
        settled_ = false;
        return true;
    }
    return Open(keyPath, canCreate);
}

bool Registry::Settle() const {
    if (settled_) return HasOpenKey();
    settled_ = true;
    const std::string key(KeyOf(openKey_));
    return Open(key, true);
}

bool Registry::Open(std::string_view keyPath, bool canCreate) const {
    openKey_.clear();
    fileKey_.clear();
    live_.reset();
    const std::filesystem::path prefix = file_.parent_path();
    if (reg::WineServerRunning(prefix)) {
        std::string exported;
        switch (reg::WineExportKey(prefix, keyPath, view_, exported)) {
        case reg::Exported::Failed: return false;
        case reg::Exported::NoKey:
            if (!canCreate || !reg::WineCreateKey(prefix, keyPath, view_)) return false;
            exported = "Windows Registry Editor Version 5.00\n";  // a new key has no values
            break;
        case reg::Exported::Key: break;
        }
        std::optional<RegFile> live = RegFile::FromExport(exported, RegFile::PathFromCp1252(keyPath));
        if (!live) return false;
        live_ = std::make_shared<const RegFile>(std::move(*live));
        fileKey_ = keyPath;
        openKey_ = "\\" + std::string(keyPath);
        return true;
    }

    std::optional<RegFile> doc;
    switch (LoadFile(file_, snapshot_)) {
    case Load::Unusable: return false;
    case Load::Missing:
        if (!canCreate) return false;
        doc = RegFile::Empty();
        fileKey_ = KeyInFile(keyPath, doc->Is64Bit());
        break;
    case Load::Ok:
        fileKey_ = KeyInFile(keyPath, snapshot_->file.Is64Bit());
        if (snapshot_->file.KeyExists(RegFile::PathFromCp1252(fileKey_))) {
            openKey_ = "\\" + std::string(keyPath);
            return true;
        }
        if (!canCreate) return false;
        doc = TakeFile(snapshot_);
        break;
    }
    doc->CreateKey(RegFile::PathFromCp1252(fileKey_), std::time(nullptr));
    if (!Save(file_, std::move(*doc), snapshot_, ops_)) return false;
    openKey_ = "\\" + std::string(keyPath);
    return true;
}

void Registry::CloseKey() {
    openKey_.clear();
    fileKey_.clear();
    live_.reset();
    settled_ = true;
}

bool Registry::HasOpenKey() const { return !openKey_.empty(); }

std::optional<reg::Value> Registry::Find(std::string_view name) const {
    if (live_) return live_->FindValue(RegFile::PathFromCp1252(fileKey_), reg::Utf16FromCp1252(name));
    return FindValue(*snapshot_, fileKey_, name);
}

bool Registry::ValueExists(std::string_view name) const {
    if (!Settle()) return false;
    if (!live_ && LoadFile(file_, snapshot_) != Load::Ok) return false;
    return Find(name).has_value();
}

std::string Registry::ReadString(std::string_view name) const {
    if (!Settle()) return {};
    if (!live_) {
        switch (LoadFile(file_, snapshot_)) {
        case Load::Missing: return {};
        case Load::Unusable: throw RegistryError(Quoted("Failed to get data for", name));
        case Load::Ok: break;
        }
    }
    const std::optional<reg::Value> value = Find(name);
    if (!value || value->data.empty()) return {};
    if (value->type != reg::kRegSz && value->type != reg::kRegExpandSz)
        throw RegistryError(Quoted("Invalid data type for", name));

    std::u16string text;
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(value->data[i]) |
                                             (static_cast<unsigned char>(value->data[i + 1]) << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return reg::Cp1252FromUtf16(text);
}

void Registry::WriteString(std::string_view name, std::string_view value) {
    const std::string failure = Quoted("Failed to set data for", name);
    if (!HasOpenKey()) throw RegistryError(failure);

    // Wine may have started or ended since the key was opened: the write goes where Wine
    // holds the registry now. After a write of the file, a wineserver that runs by now may
    // have loaded the file as it was before (it loads it once, as it starts, and saves what it
    // holds when it ends), so it gets the value too; one that came and went meanwhile has
    // replaced the file, which is then written again.
    const std::filesystem::path prefix = file_.parent_path();
    constexpr int kWrites = 4;
    for (int writes = 0;; ++writes) {
        if (reg::WineServerRunning(prefix)) {
            if (!reg::WineSetString(prefix, KeyOf(openKey_), name, value, view_)) throw RegistryError(failure);
            return;
        }
        if (writes > 0 && snapshot_ && StampOf(file_) == snapshot_->stamp) return;
        if (writes == kWrites) throw RegistryError(failure);

        std::optional<RegFile> doc;
        switch (LoadFile(file_, snapshot_)) {
        case Load::Unusable: throw RegistryError(failure);
        case Load::Missing: doc = RegFile::Empty(); break;
        case Load::Ok: doc = TakeFile(snapshot_); break;
        }
        const std::string key = KeyInFile(KeyOf(openKey_), doc->Is64Bit());
        doc->SetString(RegFile::PathFromCp1252(key), reg::Utf16FromCp1252(name), reg::Utf16FromCp1252(value),
                       std::time(nullptr));
        if (!Save(file_, std::move(*doc), snapshot_, ops_)) throw RegistryError(failure);
    }
}

}  // namespace tolvane::platform
