// The registry file: any text that starts as a registry file is read the same by the quick
// look-ups on its text and by the parsed file, and writing "Server List" changes that value
// alone: every other value reads as before, as Wine would load it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/registry/RegFile.h"
#include "platform/registry/RegText.h"

using namespace tolvane::platform::reg;

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

struct Names {
    bool operator()(const std::u16string& a, const std::u16string& b) const { return CompareNames(a, b) < 0; }
};
using Folded = std::map<std::u16string, std::map<std::u16string, Value, Names>, Names>;

Folded Fold(const RegFile& file) {
    Folded out;
    for (auto& [key, value] : file.Values()) out[key][value.name] = value;
    return out;
}

bool Same(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->type == b->type && a->data == b->data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<RegFile> file = RegFile::Parse(text);
    if (!file) return 0;

    // The game's key, or the first key the file has.
    KeyPath key = RegFile::PathFromCp1252("Software\\Battle.net\\Configuration");
    const auto values = file->Values();
    if (size % 2 && !values.empty()) {
        key.clear();
        const std::u16string& joined = values.front().first;
        std::size_t start = 0;
        while (start <= joined.size()) {
            std::size_t end = joined.find(u'\\', start);
            if (end == std::u16string::npos) end = joined.size();
            if (end > start) key.push_back(joined.substr(start, end - start));
            start = end + 1;
        }
        if (key.empty()) return 0;
    }
    const std::u16string name = u"Server List";
    Check(RegFile::KeyExistsIn(text, key) == file->KeyExists(key));
    Check(Same(RegFile::FindValueIn(text, key, name), file->FindValue(key, name)));

    Folded expected = Fold(*file);
    std::u16string joined;
    for (const auto& part : key) joined += (joined.empty() ? u"" : u"\\") + part;
    file->SetString(key, name, u"192.0.2.45", 1797136386);
    const std::string written = file->Text();
    const std::optional<RegFile> reread = RegFile::Parse(written);
    Check(reread.has_value());

    Value chosen;
    chosen.name = name;
    chosen.type = kRegSz;
    for (const char16_t c : std::u16string(u"192.0.2.45")) chosen.data += {static_cast<char>(c), '\0'};
    chosen.data.append(2, '\0');
    Check(Same(RegFile::FindValueIn(written, key, name), chosen));

    Folded actual = Fold(*reread);
    expected[joined][name] = chosen;
    Check(expected.size() == actual.size());
    for (auto e = expected.begin(), a = actual.begin(); e != expected.end(); ++e, ++a) {
        Check(SameName(e->first, a->first) && e->second.size() == a->second.size());
        for (auto ev = e->second.begin(), av = a->second.begin(); ev != e->second.end(); ++ev, ++av)
            Check(SameName(ev->first, av->first) && Same(ev->second, av->second));
    }
    return 0;
}
