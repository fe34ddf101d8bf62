#pragma once
// The rules that shape the server table: slot 1 holds Battle.net, filled slots run unbroken from
// it, a new entry moves up into name order (never above slot 2), and a deletion closes the gap.
// Slots are counted from 1.
#include <string>

#include "store/ServerRecord.h"

namespace tolvane {

// Byte-wise name order (Windows-1252 codes, a proper beginning sorts first).
bool NameSortsBefore(const std::string& a, const std::string& b);

// The first slot whose name is empty, or 0 when all ten are filled.
int FirstEmptySlot(const TServerRecord& record);

// Stores the entry (each field cut to its width) in the slot, then moves it up while its name
// sorts strictly before the one above, never above slot 2.
void InsertInNameOrder(TServerRecord& record, int slot, const std::string& name, const std::string& address);

// Replaces the slot's entry in place, cut to the fields' widths.
void ReplaceEntry(TServerRecord& record, int slot, const std::string& name, const std::string& address);

// Empties the slot and closes the gap: every entry after it moves up one slot.
void DeleteEntry(TServerRecord& record, int slot);

}  // namespace tolvane
