/*
 * Keeps the server table's slot rules over a TServerRecord, whose parallel ServerName and ServerIP
 * arrays are indexed from slot 1. Each slot's name and address always move together, through
 * SwapSlots or the paired rotations in CloseGaps. An insert fills a slot and then bubbles it
 * upward by name. A delete empties a slot and then closes the gap.
 */
#include "store/ServerTable.h"

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

// Slots are 1-based; slot 1 maps to array index 0, so slot 0 is out of range.
NameString& NameOf(TServerRecord& record, int slot) { return record.ServerName[slot - 1]; }
AddressString& AddressOf(TServerRecord& record, int slot) { return record.ServerIP[slot - 1]; }

void SwapSlots(TServerRecord& record, int a, int b) {
    std::swap(NameOf(record, a), NameOf(record, b));
    std::swap(AddressOf(record, a), AddressOf(record, b));
}

// Each empty slot among 1..9, in turn, moves to the end with everything after it moving up.
void CloseGaps(TServerRecord& record) {
    for (int slot = 1; slot <= kSlots - 1; ++slot) {
        if (!NameOf(record, slot).empty()) continue;
        // Rotating left from the empty slot to the end moves every later entry up one and parks
        // the empty one in slot 10; deleting slot 4 of six filled slots leaves slots 1..5 filled.
        std::rotate(record.ServerName.begin() + (slot - 1), record.ServerName.begin() + slot, record.ServerName.end());
        std::rotate(record.ServerIP.begin() + (slot - 1), record.ServerIP.begin() + slot, record.ServerIP.end());
    }
}

}  // namespace

// Comparing as unsigned char puts bytes at 0x80 and above after all ASCII; uppercase sorts before
// lowercase ('Z' 0x5A < 'a' 0x61), and "Ab" sorts before "Abc".
bool NameSortsBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

int FirstEmptySlot(const TServerRecord& record) {
    for (int slot = 1; slot <= kSlots; ++slot)
        if (record.ServerName[slot - 1].empty()) return slot;
    // All kSlots names are non-empty.
    return 0;
}

void InsertInNameOrder(TServerRecord& record, int slot, const std::string& name, const std::string& address) {
    ReplaceEntry(record, slot, name, address);
    const std::string stored = NameOf(record, slot).str();
    // The name as the slot holds it after assign is compared, not the argument; with Alpha, Gamma,
    // Zulu in slots 2..4, Beta put in slot 5 passes Zulu and Gamma and stops at slot 3.
    while (slot > 2 && NameSortsBefore(stored, NameOf(record, slot - 1).str())) {
        SwapSlots(record, slot - 1, slot);
        --slot;
    }
}

void ReplaceEntry(TServerRecord& record, int slot, const std::string& name, const std::string& address) {
    NameOf(record, slot).assign(name);
    AddressOf(record, slot).assign(address);
}

void DeleteEntry(TServerRecord& record, int slot) {
    NameOf(record, slot).clear();
    AddressOf(record, slot).clear();
    CloseGaps(record);
}

}  // namespace tolvane
