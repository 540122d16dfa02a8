#include "keyboard/builtin_tables.h"
#include "keyboard/command_processor.h"
#include "keyboard/table_store.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantel;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Everything a reader of the tables can observe, to compare two processors.
struct TSnapshot {
    struct TTable {
        std::string name;
        bool active;
        std::vector<TCommandEntry> entries;
        bool operator==(const TTable&) const = default;
    };
    std::vector<TTable> tables;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snapshot(const TVanCommandProcessor& p) {
    TSnapshot s;
    for (const auto& t : p.Tables())
        s.tables.push_back({t->TableName(), t->Active(), t->Entries()});
    return s;
}

// The pairs of one table in a stored form, read by hand (the layout is fixed in table_store.h).
struct TStoredTable {
    std::string name;
    int active;
    std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
};

std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

std::vector<TStoredTable> Decode(const Bytes& b) {
    std::vector<TStoredTable> out;
    std::size_t at = 4;
    const std::uint32_t n = U32(b, at);
    at += 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        TStoredTable t;
        const std::size_t len = b[at++];
        t.name.assign(b.begin() + at, b.begin() + at + len);
        at += len;
        t.active = b[at++];
        const std::uint32_t pairs = U32(b, at);
        at += 4;
        for (std::uint32_t k = 0; k < pairs; ++k, at += 8)
            t.pairs.push_back({U32(b, at), static_cast<std::int32_t>(U32(b, at + 4))});
        out.push_back(t);
    }
    EXPECT_EQ(at + 4, b.size());
    return out;
}

TEST(TableStore, MainWindowTablesRoundTrip) {
    const Bytes stored = MainWindowStoredTables();
    // Both tables as built in: names and flags only, no pairs.
    const auto decoded = Decode(stored);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].name, "WordStar");
    EXPECT_EQ(decoded[0].active, 1);
    EXPECT_TRUE(decoded[0].pairs.empty());
    EXPECT_EQ(decoded[1].name, "Default");
    EXPECT_EQ(decoded[1].active, 1);
    EXPECT_TRUE(decoded[1].pairs.empty());

    TVanCommandProcessor p;
    ReadCommandTables(p, stored);
    ASSERT_EQ(p.TableCount(), 2);
    EXPECT_EQ(p.Table(0).TableName(), "WordStar");
    EXPECT_TRUE(p.Table(0).Active());
    EXPECT_EQ(p.Table(0).Entries(),
              std::vector<TCommandEntry>(WordStarCommands().begin(), WordStarCommands().end()));
    EXPECT_EQ(p.Table(1).TableName(), "Default");
    EXPECT_EQ(p.Table(1).Count(), 64);
    EXPECT_EQ(WriteCommandTables(p), stored);

    // The options dialog's list is the fresh processor's: three tables, no differences.
    TVanCommandProcessor fresh;
    const auto options = Decode(WriteCommandTables(fresh));
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[2].name, "Grid");
    EXPECT_EQ(options[2].active, 0);
    for (const auto& t : options)
        EXPECT_TRUE(t.pairs.empty());
}

TEST(TableStore, BuiltinTablesStoreTheirDifferences) {
    TVanCommandProcessor p;
    TVanCommandTable& def = *p.TableByName("Default");
    const TCommandEntry ctrlZ = def.Entry(12);                     // Ctrl+Z ccUndo
    const TCommandEntry left = def.Entry(0);                       // Left ccLeft
    def.Delete(def.IndexOf(ctrlZ));                                // deleted
    def.Replace(def.IndexOf(left), {vkLeft, 0, 0, 0, ccWordLeft}); // changed
    const TCommandEntry f5{vkF5, 0, 0, 0, 300};                    // added, a user command
    const TCommandEntry seq{vkLetter('J'), kmCtrl, vkLetter('J'), kmPlainOrCtrl, ccDelLine};
    def.Add(f5);
    def.Add(seq);
    p.TableByName("Grid")->SetActive(true);
    p.AddTable(std::make_unique<TVanCommandTable>("Extra", false));
    p.AddCommand("Extra", {vkLetter('B'), kmAlt, 0, 0, ccCopy});
    p.AddCommand("Extra", {vkLetter('C'), kmAlt, 0, 0, ccNone});

    const Bytes stored = WriteCommandTables(p);
    const auto decoded = Decode(stored);
    ASSERT_EQ(decoded.size(), 4u);
    // Deletions first, then every entry that differs from all built-in ones.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> want = {
        {ctrlZ.Keys(), 0},
        {left.Keys(), ccWordLeft},
        {f5.Keys(), 300},
        {seq.Keys(), ccDelLine},
    };
    EXPECT_EQ(decoded[0].pairs, want);
    EXPECT_TRUE(decoded[1].pairs.empty());
    EXPECT_TRUE(decoded[2].pairs.empty());
    EXPECT_EQ(decoded[2].active, 1);
    EXPECT_EQ(decoded[3].name, "Extra");
    EXPECT_EQ(decoded[3].pairs.size(), 2u); // any other table: all entries, zero commands too

    TVanCommandProcessor q;
    q.TableByName("Default")->Clear(); // whatever q held before is replaced
    ReadCommandTables(q, stored);
    EXPECT_EQ(Snapshot(q), Snapshot(p));
    EXPECT_EQ(WriteCommandTables(q), stored);
}

TEST(TableStore, ReadingAppliesPairsToTheBuiltinEntriesOfTheName) {
    // A hand-made stored form for "grid" (any case): one pair deletes, one changes, one adds.
    TVanCommandProcessor p;
    std::vector<std::unique_ptr<TVanCommandTable>> tables;
    tables.push_back(std::make_unique<TVanCommandTable>("grid", true));
    tables.back()->Add(GridCommands()[1]);
    tables.back()->Add({vkF2, 0, 0, 0, ccRestore});
    tables.back()->Add({vkF5, 0, 0, 0, ccTab});
    p.ReplaceTables(std::move(tables));
    // Written: the 36 missing built-in entries as deletions, then the changed F2 and the added F5.
    const auto decoded = Decode(WriteCommandTables(p));
    ASSERT_EQ(decoded[0].pairs.size(), 38u);
    ReadCommandTables(p, WriteCommandTables(p));
    ASSERT_EQ(p.Table(0).Count(), 3);
    EXPECT_EQ(p.Table(0).Entry(0), GridCommands()[1]);
    EXPECT_EQ(p.Table(0).Entry(1), (TCommandEntry{vkF2, 0, 0, 0, ccRestore}));
    EXPECT_EQ(p.Table(0).Entry(2), (TCommandEntry{vkF5, 0, 0, 0, ccTab}));
}

TEST(TableStore, EmptyListAndNames) {
    TVanCommandProcessor p;
    p.ClearTables();
    const Bytes empty = WriteCommandTables(p);
    TVanCommandProcessor q;
    ReadCommandTables(q, empty);
    EXPECT_EQ(q.TableCount(), 0);

    auto t = std::make_unique<TVanCommandTable>(std::string(255, 'n'), true);
    t->Add({1, 2, 3, 4, 0xFFFF});
    p.AddTable(std::move(t));
    ReadCommandTables(q, WriteCommandTables(p));
    EXPECT_EQ(Snapshot(q), Snapshot(p));
}

// Every cut and every changed byte of a stored form is refused, and the processor keeps what it
// had, pending sequence included.
TEST(TableStore, DamagedFormsAreRefusedAndChangeNothing) {
    TVanCommandProcessor source;
    source.TableByName("WordStar")->Delete(3);
    source.AddCommand("Default", {vkF5, 0, 0, 0, 999});
    const Bytes stored = WriteCommandTables(source);

    TVanCommandProcessor p;
    p.TableByName("WordStar")->SetActive(true);
    p.Translate({vkLetter('Q'), kmCtrl});
    const TSnapshot before = Snapshot(p);
    auto expectRefused = [&](const Bytes& bad, const std::string& what) {
        EXPECT_THROW(ReadCommandTables(p, bad), ETableStoreError) << what;
        ASSERT_EQ(Snapshot(p), before) << what;
        ASSERT_EQ(p.State(), TVanCommandProcessor::psAwaitSecond) << what;
    };
    for (std::size_t n = 0; n < stored.size(); ++n)
        expectRefused(Bytes(stored.begin(), stored.begin() + n), "cut at " + std::to_string(n));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        Bytes bad = stored;
        bad[i] ^= 0x40;
        expectRefused(bad, "byte " + std::to_string(i) + " changed");
    }
    Bytes longer = stored;
    longer.push_back(0);
    expectRefused(longer, "one byte more");

    // Forms whose checksum is right but whose content is not.
    auto resealed = [](Bytes b) {
        b.resize(b.size() - 4);
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::uint8_t x : b) {
            crc ^= x;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
        return b;
    };
    ASSERT_NO_THROW(ReadCommandTables(source, resealed(stored))); // the helper itself is right
    // Layout of the first table: 4 signature, 4 count, 1 + 7 "Default", 1 Active, 4 pairs, ...
    const std::size_t activeAt = 4 + 4 + 1 + 7, pairsAt = activeAt + 1,
                      firstCmdAt = pairsAt + 4 + 4;
    ASSERT_EQ(stored[activeAt], 1);
    {
        Bytes bad = stored;
        bad[activeAt] = 2;
        expectRefused(resealed(bad), "Active flag 2");
    }
    for (std::uint32_t cmd : {0x10000u, 0xFFFFFFFFu}) {
        Bytes bad = stored;
        for (int i = 0; i < 4; ++i)
            bad[firstCmdAt + i] = static_cast<std::uint8_t>(cmd >> (8 * i));
        expectRefused(resealed(bad), "command " + std::to_string(cmd));
    }
    {
        Bytes bad = stored;
        bad[pairsAt + 3] = 0x7F; // an absurd number of pairs
        expectRefused(resealed(bad), "pair count");
        bad = stored;
        bad[4] = 0xFF; // more tables than there are bytes for
        expectRefused(resealed(bad), "table count");
        bad = stored;
        bad.insert(bad.end() - 4, 0);
        expectRefused(resealed(bad), "a byte after the last table");
    }

    try {
        ReadCommandTables(p, Bytes{'x', 'y'});
    } catch (const ECmdProcessorError& e) {
        EXPECT_STREQ(
            e.what(),
            "The stored command tables are damaged (it is not a stored command table list)");
    }
}

} // namespace
