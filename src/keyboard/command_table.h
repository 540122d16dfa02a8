#pragma once

#include "keyboard/command_codes.h"
#include "store/van_exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantel {

// Raised by the command tables and the command processor.
class ECmdProcessorError : public EVanException {
public:
    explicit ECmdProcessorError(const std::string& message) : EVanException(message) {}
};

class ETableNotFound : public ECmdProcessorError {
public:
    ETableNotFound()
        : ECmdProcessorError("Command table not found or command table index out of range") {}
};

class EDuplicateCommand : public ECmdProcessorError {
public:
    EDuplicateCommand()
        : ECmdProcessorError("Duplicate command found while adding a new command to the table") {}
};

// One binding of a key, or of a sequence of two keys, to a command. Six bytes, no padding; the
// first four bytes are the key sequence.
struct TCommandEntry {
    std::uint8_t Key1 = 0;   // virtual-key code of the (first) key
    std::uint8_t Shift1 = 0; // modifier byte the first key must have, exactly
    std::uint8_t Key2 = 0;   // virtual-key code of the second key; 0 = a single-key binding
    std::uint8_t Shift2 = 0; // modifier byte of the second key; kmPlainOrCtrl = none or Ctrl
    std::uint16_t Cmd = 0;   // command code

    // The key sequence as one 32-bit value: the first four bytes read little-endian.
    constexpr std::uint32_t Keys() const {
        return std::uint32_t{Key1} | std::uint32_t{Shift1} << 8 | std::uint32_t{Key2} << 16 |
               std::uint32_t{Shift2} << 24;
    }
    static constexpr TCommandEntry FromKeys(std::uint32_t keys, std::uint16_t cmd) {
        return TCommandEntry{static_cast<std::uint8_t>(keys), static_cast<std::uint8_t>(keys >> 8),
                             static_cast<std::uint8_t>(keys >> 16),
                             static_cast<std::uint8_t>(keys >> 24), cmd};
    }
    constexpr bool SameKeys(const TCommandEntry& other) const { return Keys() == other.Keys(); }
    friend constexpr bool operator==(const TCommandEntry&, const TCommandEntry&) = default;
};
static_assert(sizeof(TCommandEntry) == 6, "a command entry is six bytes");

// A named, ordered list of bindings. Inactive tables take no part in translation.
class TVanCommandTable {
public:
    static constexpr std::size_t MaxNameLength = 255;

    TVanCommandTable() = default;
    explicit TVanCommandTable(std::string name, bool active = true);

    const std::string& TableName() const { return FTableName; }
    // Longer names are cut to MaxNameLength characters.
    void SetTableName(std::string name);
    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }

    int Count() const { return static_cast<int>(FEntries.size()); }
    const TCommandEntry& Entry(int index) const;
    const std::vector<TCommandEntry>& Entries() const { return FEntries; }

    // Index of the first entry with the key sequence of `entry` (its command is ignored), or -1.
    int IndexOf(const TCommandEntry& entry) const;
    int IndexOfKeys(std::uint32_t keys) const;

    int Add(const TCommandEntry& entry);
    // index may be Count(): the entry is appended.
    void Insert(int index, const TCommandEntry& entry);
    void Replace(int index, const TCommandEntry& entry);
    void Delete(int index);
    void Clear() { FEntries.clear(); }

private:
    void CheckIndex(int index, int limit) const;

    std::string FTableName = "(Unknown)";
    bool FActive = true;
    std::vector<TCommandEntry> FEntries;
};

} // namespace vantel
