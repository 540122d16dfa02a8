/*
 * Keeps the ordered bindings of one table and checks every index passed in before using it. Order
 * matters because searches return the first match; Add does not look for duplicates, which is left
 * to callers such as AddCommand.
 */
#include "keyboard/command_table.h"

#include <utility>

namespace vantel {

TVanCommandTable::TVanCommandTable(std::string name, bool active) : FActive(active) {
    SetTableName(std::move(name));
}

void TVanCommandTable::SetTableName(std::string name) {
    // The limit lets WriteCommandTables store the length in one byte.
    if (name.size() > MaxNameLength)
        name.resize(MaxNameLength);
    FTableName = std::move(name);
}

void TVanCommandTable::CheckIndex(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw ECmdProcessorError("Command entry index out of range");
}

const TCommandEntry& TVanCommandTable::Entry(int index) const {
    CheckIndex(index, Count());
    return FEntries[static_cast<std::size_t>(index)];
}

int TVanCommandTable::IndexOf(const TCommandEntry& entry) const {
    return IndexOfKeys(entry.Keys());
}

// Compares all four key bytes, so Shift2 must be equal too: kmPlainOrCtrl does not match a plain
// second key here, unlike in translation.
int TVanCommandTable::IndexOfKeys(std::uint32_t keys) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Keys() == keys)
            return static_cast<int>(i);
    return -1;
}

int TVanCommandTable::Add(const TCommandEntry& entry) {
    FEntries.push_back(entry);
    return Count() - 1;
}

void TVanCommandTable::Insert(int index, const TCommandEntry& entry) {
    // The limit is one higher than elsewhere: with 3 entries, index 3 appends.
    CheckIndex(index, Count() + 1);
    FEntries.insert(FEntries.begin() + index, entry);
}

void TVanCommandTable::Replace(int index, const TCommandEntry& entry) {
    CheckIndex(index, Count());
    FEntries[static_cast<std::size_t>(index)] = entry;
}

void TVanCommandTable::Delete(int index) {
    CheckIndex(index, Count());
    FEntries.erase(FEntries.begin() + index);
}

} // namespace vantel
