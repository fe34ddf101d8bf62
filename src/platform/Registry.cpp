#include "platform/Registry.h"

#include "platform/RegAtomicFile.h"
#include "platform/RegFile.h"
#include "platform/RegText.h"
#include "platform/RegWineServer.h"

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
    FileStamp stamp;
    std::string text;  // a registry file: it starts with Wine's header line
    // The last value looked up in this text, so that asking whether a value exists and then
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
    if (!RegFile::IsRegistryText(bytes)) return Load::Unusable;
    // Without a stamp (inode 0) the snapshot serves this use only.
    snapshot = std::make_shared<reg::FileSnapshot>();
    snapshot->stamp = stamp.value_or(FileStamp{});
    snapshot->text = std::move(bytes);
    return Load::Ok;
}

// The parsed file for a change: taken out of the snapshot, which the change makes stale.
std::optional<RegFile> TakeFile(std::shared_ptr<reg::FileSnapshot>& snapshot) {
    std::optional<RegFile> doc = RegFile::Parse(std::move(snapshot->text));
    snapshot.reset();
    return doc;
}

// Writes the changed file in place of the old one. What was written becomes the snapshot, so
// the next use reads it again only if someone else changes the file meanwhile.
bool Save(const std::filesystem::path& file, const RegFile& doc, std::shared_ptr<reg::FileSnapshot>& snapshot) {
    snapshot.reset();
    std::string text = doc.Text();
    struct stat written {};
    if (!reg::ReplaceFileAtomically(file, text, written)) return false;
    snapshot = std::make_shared<reg::FileSnapshot>();
    snapshot->stamp = StampOf(written);
    snapshot->text = std::move(text);
    return true;
}

// The value in the snapshot's text (which must be there).
const std::optional<reg::Value>& FindValue(reg::FileSnapshot& snapshot, std::string_view key, std::string_view name) {
    if (!snapshot.looked || snapshot.lastKey != key || snapshot.lastName != name) {
        snapshot.lastValue = RegFile::FindValueIn(snapshot.text, RegFile::PathFromCp1252(key), reg::Utf16FromCp1252(name));
        snapshot.lastKey = key;
        snapshot.lastName = name;
        snapshot.looked = true;
    }
    return snapshot.lastValue;
}

}  // namespace

Registry::Registry(std::filesystem::path systemReg) : file_(std::move(systemReg)) {}

bool Registry::OpenKey(std::string_view keyPath, bool canCreate) {
    CloseKey();
    const reg::KeyPath key = RegFile::PathFromCp1252(keyPath);
    std::optional<RegFile> doc;
    switch (LoadFile(file_, snapshot_)) {
    case Load::Unusable: return false;
    case Load::Missing:
        if (!canCreate) return false;
        doc = RegFile::Empty();
        break;
    case Load::Ok:
        if (RegFile::KeyExistsIn(snapshot_->text, key)) {
            openKey_ = "\\" + std::string(keyPath);
            return true;
        }
        if (!canCreate) return false;
        doc = TakeFile(snapshot_);
        break;
    }

    const std::filesystem::path prefix = file_.parent_path();
    if (reg::WineServerRunning(prefix)) {
        if (!reg::WineCreateKey(prefix, keyPath)) return false;
    } else {
        doc->CreateKey(key, std::time(nullptr));
        if (!Save(file_, *doc, snapshot_)) return false;
    }
    openKey_ = "\\" + std::string(keyPath);
    return true;
}

void Registry::CloseKey() { openKey_.clear(); }

bool Registry::HasOpenKey() const { return !openKey_.empty(); }

bool Registry::ValueExists(std::string_view name) const {
    if (!HasOpenKey()) return false;
    if (LoadFile(file_, snapshot_) != Load::Ok) return false;
    return FindValue(*snapshot_, KeyOf(openKey_), name).has_value();
}

std::string Registry::ReadString(std::string_view name) const {
    if (!HasOpenKey()) return {};
    switch (LoadFile(file_, snapshot_)) {
    case Load::Missing: return {};
    case Load::Unusable: throw RegistryError(Quoted("Failed to get data for", name));
    case Load::Ok: break;
    }
    const std::optional<reg::Value>& value = FindValue(*snapshot_, KeyOf(openKey_), name);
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

    const std::filesystem::path prefix = file_.parent_path();
    if (reg::WineServerRunning(prefix)) {
        if (!reg::WineSetString(prefix, KeyOf(openKey_), name, value)) throw RegistryError(failure);
        return;
    }
    std::optional<RegFile> doc;
    switch (LoadFile(file_, snapshot_)) {
    case Load::Unusable: throw RegistryError(failure);
    case Load::Missing: doc = RegFile::Empty(); break;
    case Load::Ok: doc = TakeFile(snapshot_); break;
    }
    doc->SetString(RegFile::PathFromCp1252(KeyOf(openKey_)), reg::Utf16FromCp1252(name),
                   reg::Utf16FromCp1252(value), std::time(nullptr));
    if (!Save(file_, *doc, snapshot_)) throw RegistryError(failure);
}

}  // namespace tolvane::platform
