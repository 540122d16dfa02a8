#pragma once

// The stored form of a processor's command tables, kept with the window that owns the controller.
// Per table: the name, the Active flag and (keys, command) pairs. For the tables named "Default",
// "WordStar" and "Grid" the pairs are the differences from the built-in entries of that name.
//
// Byte layout, little-endian throughout:
//   4 bytes  signature 'V' 'K' 'T' 1
//   u32      number of tables
//   per table:
//     u8     length of the name, then the name's bytes
//     u8     Active: 0 or 1
//     u32    number of pairs, then per pair: u32 keys (the entry's first four bytes), i32 command
//   u32      CRC-32 of all bytes before it

#include "keyboard/command_processor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantel {

// A stored form that is damaged, truncated or not a stored form at all.
class ETableStoreError : public ECmdProcessorError {
public:
    explicit ETableStoreError(const std::string& why)
        : ECmdProcessorError("The stored command tables are damaged (" + why + ")") {}
};

std::vector<std::uint8_t> WriteCommandTables(const TVanCommandProcessor& processor);

// Replaces all tables of the processor by the stored ones and resets its state. A stored form that
// does not read cleanly raises ETableStoreError and leaves the processor as it was.
void ReadCommandTables(TVanCommandProcessor& processor, std::span<const std::uint8_t> stored);

// The stored form of the main window's controller: "WordStar" (active) before "Default" (active),
// both as built in.
std::vector<std::uint8_t> MainWindowStoredTables();

} // namespace vantel
