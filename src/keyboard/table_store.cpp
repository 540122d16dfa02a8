/*
 * Saves a processor's tables as bytes and restores them. The data is a signature, a table count,
 * the tables and a CRC-32 of all that precedes it, with numbers in little-endian order. A table
 * with a built-in name is stored as its differences from the built-in list, which PairsToStore
 * works out and ReadTable applies to a fresh copy; other tables are stored whole. Changing a
 * built-in list therefore also changes what already stored differences produce.
 */
#include "keyboard/table_store.h"

#include "keyboard/builtin_tables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vantel {
namespace {

constexpr std::array<std::uint8_t, 4> Signature{'V', 'K', 'T', 1};

// The common reflected CRC-32: it starts with all bits set and inverts the result.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// For a built-in table, cmd 0 means that the binding was removed.
struct TPair {
    std::uint32_t keys;
    std::int32_t cmd;
};

std::vector<TPair> PairsToStore(const TVanCommandTable& table) {
    std::vector<TPair> pairs;
    const std::span<const TCommandEntry> builtin = BuiltinCommandsFor(table.TableName());
    if (!IsBuiltinTableName(table.TableName())) {
        for (const TCommandEntry& e : table.Entries())
            pairs.push_back({e.Keys(), e.Cmd});
        return pairs;
    }
    // A removed binding is found by its keys alone. One whose command changed still has its keys,
    // so it is skipped here and written by the next loop, which compares whole entries.
    for (const TCommandEntry& b : builtin)
        if (table.IndexOf(b) < 0)
            pairs.push_back({b.Keys(), 0});
    for (const TCommandEntry& e : table.Entries())
        if (std::find(builtin.begin(), builtin.end(), e) == builtin.end())
            pairs.push_back({e.Keys(), e.Cmd});
    return pairs;
}

// Reads forward through bytes it does not own, so they must outlive it. FPos never passes the end,
// which keeps Remaining from wrapping around.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

    std::size_t Remaining() const { return FBytes.size() - FPos; }
    std::span<const std::uint8_t> Take(std::size_t n) {
        if (Remaining() < n)
            throw ETableStoreError("it ends too early");
        auto part = FBytes.subspan(FPos, n);
        FPos += n;
        return part;
    }
    std::uint8_t U8() { return Take(1)[0]; }
    std::uint32_t U32() {
        auto b = Take(4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    }

private:
    std::span<const std::uint8_t> FBytes;
    std::size_t FPos = 0;
};

std::unique_ptr<TVanCommandTable> ReadTable(TReader& in) {
    const std::uint8_t nameLength = in.U8();
    auto nameBytes = in.Take(nameLength);
    std::string name(nameBytes.begin(), nameBytes.end());
    const std::uint8_t active = in.U8();
    if (active > 1)
        throw ETableStoreError("a table's Active flag is neither 0 nor 1");
    const std::uint32_t pairCount = in.U32();
    // A pair takes 8 bytes, so with 80 bytes left a count above 10 is refused before the loop
    // starts. Dividing avoids the overflow that pairCount * 8 could cause.
    if (pairCount > in.Remaining() / 8)
        throw ETableStoreError("it ends too early");

    auto table = MakeBuiltinTable(name, active == 1); // empty for any other name
    const bool differences = IsBuiltinTableName(name);
    for (std::uint32_t i = 0; i < pairCount; ++i) {
        const std::uint32_t keys = in.U32();
        const auto cmd = static_cast<std::int32_t>(in.U32());
        // An entry holds 16 bits; without this check 65536 would be cut to 0 and read as a
        // removal.
        if (cmd < 0 || cmd > 0xFFFF)
            throw ETableStoreError("a command code is out of range");
        const TCommandEntry entry = TCommandEntry::FromKeys(keys, static_cast<std::uint16_t>(cmd));
        // In a built-in table, known keys are replaced in place or, with command 0, deleted, and
        // new keys are appended. For other names the index stays -1, so each pair is appended in
        // stored order.
        const int index = differences ? table->IndexOfKeys(keys) : -1;
        if (index < 0)
            table->Add(entry);
        else if (cmd != 0)
            table->Replace(index, entry);
        else
            table->Delete(index);
    }
    return table;
}

} // namespace

std::vector<std::uint8_t> WriteCommandTables(const TVanCommandProcessor& processor) {
    std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
    PutU32(out, static_cast<std::uint32_t>(processor.TableCount()));
    for (const auto& table : processor.Tables()) {
        const std::string& name = table->TableName(); // never longer than 255
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(table->Active() ? 1 : 0);
        const std::vector<TPair> pairs = PairsToStore(*table);
        PutU32(out, static_cast<std::uint32_t>(pairs.size()));
        for (const TPair& p : pairs) {
            PutU32(out, p.keys);
            PutU32(out, static_cast<std::uint32_t>(p.cmd));
        }
    }
    // The checksum is computed before PutU32 appends it, so it does not cover itself.
    PutU32(out, Crc32(out));
    return out;
}

void ReadCommandTables(TVanCommandProcessor& processor, std::span<const std::uint8_t> stored) {
    // The smallest valid data is 12 bytes: signature, table count and checksum, 4 each. Checking
    // this first keeps the later first() and last() calls within range.
    if (stored.size() < Signature.size() + 8 ||
        !std::equal(Signature.begin(), Signature.end(), stored.begin()))
        throw ETableStoreError("it is not a stored command table list");
    const auto body = stored.first(stored.size() - 4);
    TReader trailer(stored.last(4));
    if (trailer.U32() != Crc32(body))
        throw ETableStoreError("its checksum does not match");

    TReader in(body);
    in.Take(Signature.size());
    const std::uint32_t tableCount = in.U32();
    // The smallest table takes 6 bytes: a name length of 0, the Active flag and a 4-byte pair
    // count.
    if (tableCount > in.Remaining() / 6)
        throw ETableStoreError("it ends too early");
    std::vector<std::unique_ptr<TVanCommandTable>> tables;
    for (std::uint32_t i = 0; i < tableCount; ++i)
        tables.push_back(ReadTable(in));
    if (in.Remaining() != 0)
        throw ETableStoreError("there are bytes after the last table");
    // The processor is changed only here, after everything has been read, so an exception above
    // leaves its old tables in place.
    processor.ReplaceTables(std::move(tables));
}

std::vector<std::uint8_t> MainWindowStoredTables() {
    TVanCommandProcessor processor;
    std::vector<std::unique_ptr<TVanCommandTable>> tables;
    tables.push_back(MakeBuiltinTable(WordStarTableName, true));
    tables.push_back(MakeBuiltinTable(DefaultTableName, true));
    // Drops the three tables the constructor made, so "Grid" is not written.
    processor.ReplaceTables(std::move(tables));
    return WriteCommandTables(processor);
}

} // namespace vantel
