#include "platform/Registry.h"

#include "platform/RegAtomicFile.h"
#include "platform/RegFile.h"
#include "platform/RegText.h"
#include "platform/RegWineServer.h"

#include <ctime>
#include <optional>

namespace tolvane::platform {

namespace {

using reg::RegFile;

enum class Load { Ok, Missing, Unusable };

// Reads the file: Missing when it does not exist, Unusable when it cannot be read or
// is not a registry file (then it is never overwritten).
Load LoadFile(const std::filesystem::path& file, std::optional<RegFile>& out) {
    std::string bytes;
    switch (reg::ReadWholeFile(file, bytes)) {
    case reg::ReadOutcome::Missing: return Load::Missing;
    case reg::ReadOutcome::Failed: return Load::Unusable;
    case reg::ReadOutcome::Read: break;
    }
    out = RegFile::Parse(std::move(bytes));
    return out ? Load::Ok : Load::Unusable;
}

std::string Quoted(const char* message, std::string_view name) {
    return std::string(message) + " '" + std::string(name) + "'";
}

// The open key is kept as "\" followed by its path, so that the root key is not empty.
std::string_view KeyOf(const std::string& openKey) { return std::string_view(openKey).substr(1); }

}  // namespace

Registry::Registry(std::filesystem::path systemReg) : file_(std::move(systemReg)) {}

bool Registry::OpenKey(std::string_view keyPath, bool canCreate) {
    CloseKey();
    const reg::KeyPath key = RegFile::PathFromCp1252(keyPath);
    std::optional<RegFile> doc;
    switch (LoadFile(file_, doc)) {
    case Load::Unusable: return false;
    case Load::Missing:
        if (!canCreate) return false;
        doc = RegFile::Empty();
        break;
    case Load::Ok:
        if (doc->KeyExists(key)) {
            openKey_ = "\\" + std::string(keyPath);
            return true;
        }
        if (!canCreate) return false;
        break;
    }

    const std::filesystem::path prefix = file_.parent_path();
    if (reg::WineServerRunning(prefix)) {
        if (!reg::WineCreateKey(prefix, keyPath)) return false;
    } else {
        doc->CreateKey(key, std::time(nullptr));
        if (!reg::ReplaceFileAtomically(file_, doc->Text())) return false;
    }
    openKey_ = "\\" + std::string(keyPath);
    return true;
}

void Registry::CloseKey() { openKey_.clear(); }

bool Registry::HasOpenKey() const { return !openKey_.empty(); }

bool Registry::ValueExists(std::string_view name) const {
    if (!HasOpenKey()) return false;
    std::optional<RegFile> doc;
    if (LoadFile(file_, doc) != Load::Ok) return false;
    return doc->FindValue(RegFile::PathFromCp1252(KeyOf(openKey_)), reg::Utf16FromCp1252(name)).has_value();
}

std::string Registry::ReadString(std::string_view name) const {
    if (!HasOpenKey()) return {};
    std::optional<RegFile> doc;
    switch (LoadFile(file_, doc)) {
    case Load::Missing: return {};
    case Load::Unusable: throw RegistryError(Quoted("Failed to get data for", name));
    case Load::Ok: break;
    }
    const auto value = doc->FindValue(RegFile::PathFromCp1252(KeyOf(openKey_)), reg::Utf16FromCp1252(name));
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
    switch (LoadFile(file_, doc)) {
    case Load::Unusable: throw RegistryError(failure);
    case Load::Missing: doc = RegFile::Empty(); break;
    case Load::Ok: break;
    }
    doc->SetString(RegFile::PathFromCp1252(KeyOf(openKey_)), reg::Utf16FromCp1252(name),
                   reg::Utf16FromCp1252(value), std::time(nullptr));
    if (!reg::ReplaceFileAtomically(file_, doc->Text())) throw RegistryError(failure);
}

}  // namespace tolvane::platform
