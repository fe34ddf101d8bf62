// The registry file: in any text that starts as a registry file, looking up a key's value
// finds what the whole file read value by value holds, and writing "Server List" changes that
// value alone: every other value reads as before, as Wine would load it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/registry/RegFile.h"
#include "platform/registry/RegText.h"

using namespace tolvane::platform::reg;

namespace {

// Traps rather than returning, so the fuzzer records any input that breaks a property as a crash.
void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// Orders names by CompareNames, so names it treats as equal share one map entry, as lookups in the
// file would.
struct Names {
    bool operator()(const std::u16string& a, const std::u16string& b) const { return CompareNames(a, b) < 0; }
};
using Folded = std::map<std::u16string, std::map<std::u16string, Value, Names>, Names>;

// When the file repeats a key and name, the later value replaces the earlier one.
Folded Fold(const RegFile& file) {
    Folded out;
    for (auto& [key, value] : file.Values()) out[key][value.name] = value;
    return out;
}

// Two absent values count as the same; present ones must agree in type and bytes, while their
// names are not compared.
bool Same(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->type == b->type && a->data == b->data);
}

std::optional<Value> Held(const Folded& folded, const std::u16string& key, const std::u16string& name) {
    const auto values = folded.find(key);
    if (values == folded.end()) return std::nullopt;
    const auto value = values->second.find(name);
    if (value == values->second.end()) return std::nullopt;
    return value->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<RegFile> file = RegFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!file) return 0;

    // The game's key, or the first key the file has.
    std::u16string joined = u"Software\\Battle.net\\Configuration";
    const auto values = file->Values();
    // Odd-sized inputs use the file's first key and even-sized ones the game's key, so lookups of
    // both a present and a possibly absent key get checked.
    if (size % 2 && !values.empty()) joined = values.front().first;
    const KeyPath key = RegFile::PathFromUtf16(joined);
    if (key.empty()) return 0;
    const std::u16string name = u"Server List";

    Folded expected = Fold(*file);
    Check(Same(file->FindValue(key, name), Held(expected, joined, name)));
    if (!values.empty()) {
        const auto& [firstKey, firstValue] = values.front();
        Check(file->KeyExists(RegFile::PathFromUtf16(firstKey)));
        Check(Same(file->FindValue(RegFile::PathFromUtf16(firstKey), firstValue.name),
                   Held(expected, firstKey, firstValue.name)));
    }

    file->SetString(key, name, u"192.0.2.45", 1797136386);
    // The checks below use the reparsed text, not the edited object, so they test what the written
    // file holds.
    const std::optional<RegFile> reread = RegFile::Parse(file->Text());
    Check(reread.has_value());

    Value chosen;
    chosen.name = name;
    chosen.type = kRegSz;
    // Builds the expected data as little-endian UTF-16, each ASCII character followed by a zero
    // byte, then a two-byte terminator: "1" gives '1','\0','\0','\0'.
    for (const char16_t c : std::u16string(u"192.0.2.45")) chosen.data += {static_cast<char>(c), '\0'};
    chosen.data.append(2, '\0');
    Check(Same(reread->FindValue(key, name), chosen));

    Folded actual = Fold(*reread);
    // Expected now differs from the original file only in the written value.
    expected[joined][name] = chosen;
    Check(expected.size() == actual.size());
    // Both maps have the same size and order, so the two iterators reach their ends together.
    for (auto e = expected.begin(), a = actual.begin(); e != expected.end(); ++e, ++a) {
        Check(SameName(e->first, a->first) && e->second.size() == a->second.size());
        for (auto ev = e->second.begin(), av = a->second.begin(); ev != e->second.end(); ++ev, ++av)
            Check(SameName(ev->first, av->first) && Same(ev->second, av->second));
    }
    return 0;
}
