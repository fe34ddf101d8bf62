#pragma once
// The program's whole persistent state: one fixed-size record of length-prefixed strings,
// laid out in memory exactly as in the server file (2403 bytes, no gaps).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// One length byte, then Max character bytes (Windows-1252). Only the first `length`
// characters carry meaning; the bytes after them keep whatever they held.
template <std::size_t Max>
struct ShortString {
    static constexpr std::size_t kMax = Max;

    std::uint8_t length = 0;
    std::array<char, Max> chars{};

    // The text; a length byte above Max (a damaged or foreign file) reads as Max.
    std::string str() const { return std::string(chars.data(), size()); }
    std::size_t size() const { return length > Max ? Max : length; }
    bool empty() const { return length == 0; }

    // Stores a value cut to its first Max characters; the bytes after it are left alone.
    void assign(std::string_view value) {
        const std::size_t n = value.size() > Max ? Max : value.size();
        value.copy(chars.data(), n);
        length = static_cast<std::uint8_t>(n);
    }
    void clear() { length = 0; }

    bool operator==(std::string_view other) const { return std::string_view(chars.data(), size()) == other; }
};

inline constexpr int kSlots = 10;
using NameString = ShortString<20>;
using AddressString = ShortString<200>;
using PathString = ShortString<80>;

// Slot k (1..10) is ServerName[k - 1], ServerIP[k - 1].
struct TServerRecord {
    PathString StarcraftExe;
    PathString BnCacheFile;
    NameString CurrentServer;
    std::array<NameString, kSlots> ServerName;
    std::array<AddressString, kSlots> ServerIP;
};

inline constexpr std::size_t kRecordSize = 2403;
static_assert(sizeof(TServerRecord) == kRecordSize);
static_assert(offsetof(TServerRecord, BnCacheFile) == 81);
static_assert(offsetof(TServerRecord, CurrentServer) == 162);
static_assert(offsetof(TServerRecord, ServerName) == 183);
static_assert(offsetof(TServerRecord, ServerIP) == 393);

}  // namespace tolvane
