/*
 * Pins down how key presses become command codes through an ordered list of command tables. The
 * translation tests feed events to Translate and check the returned code together with the state
 * left behind, because one call may only start a two-key sequence that a later call finishes. They
 * run mainly on the main window's tables, which a fixture swaps in, while the tests of the table
 * list and of a single table start from a fresh object. The last test drives the same state
 * machine with random keys and checks rules that hold whatever the key.
 */
#include "keyboard/builtin_tables.h"
#include "keyboard/command_processor.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

#include <random>

using namespace vantel;

namespace {

constexpr TKeyModifiers C = kmCtrl, S = kmShift, CS = kmCtrl | kmShift;

// The key is 16 bits wide so that a test can also set bits above the low byte, which Translate has
// to ignore.
TVanKeyEvent K(std::uint16_t key, TKeyModifiers shift = kmNone) {
    return {key, shift};
}
TVanKeyEvent Ctrl(char letter) {
    return {vkLetter(letter), kmCtrl};
}

// The processor as the main window holds it: "WordStar" before "Default", both active, and the
// inactive "Standard" between them.
class MainTables : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so a sequence left pending by one test cannot leak
    // into the next.
    void SetUp() override { p.ReplaceTables(MainWindowTables()); }
    TVanCommandProcessor p;
};

TEST(CommandProcessor, StartsWithTheThreeBuiltinTables) {
    TVanCommandProcessor p;
    // An assertion that stops the test, since Table(i) throws for an index outside the list.
    ASSERT_EQ(p.TableCount(), 3);
    EXPECT_EQ(p.Table(0).TableName(), "Default");
    EXPECT_TRUE(p.Table(0).Active());
    EXPECT_EQ(p.Table(0).Count(), 64);
    EXPECT_EQ(p.Table(1).TableName(), "WordStar");
    EXPECT_FALSE(p.Table(1).Active());
    EXPECT_EQ(p.Table(1).Count(), 40);
    EXPECT_EQ(p.Table(2).TableName(), "Grid");
    EXPECT_FALSE(p.Table(2).Active());
    EXPECT_EQ(p.Table(2).Count(), 38);
    EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
    // Only Default is active: WordStar's Ctrl+S is not bound, Default's Ctrl+X is.
    EXPECT_EQ(p.Translate(Ctrl('S')), ccUnbound);
    EXPECT_EQ(p.Translate(Ctrl('X')), ccCut);
    // Grid binds F2, but it is inactive here, so its entry must not be found.
    EXPECT_EQ(p.Translate(K(vkF2)), ccUnbound);
}

TEST_F(MainTables, WordStarBindingsWinOverDefault) {
    struct Case {
        TVanKeyEvent key;
        TCommandCode want;
    };
    // The first two cases separate the tables: with Default alone Ctrl+X is ccCut and Ctrl+Z is
    // ccUndo, while here WordStar stands first and gives ccDown and ccScrollDown. Ctrl+Shift+Z
    // shows that the modifiers must match exactly, as it does not fall back to the Ctrl+Z binding.
    for (const Case& c : {
             Case{Ctrl('X'), ccDown},
             Case{Ctrl('Z'), ccScrollDown},
             Case{K(vkLetter('Z'), CS), ccRedo},
             Case{K(vkLeft, C), ccWordLeft},
             Case{K(vkLeft), ccLeft},
             Case{K(vkBack, kmAlt), ccRestore},
             Case{K(vkDigit(3), CS), ccSetMarker3},
             Case{K(vkF5), ccUnbound},
             Case{K(vkLetter('A')), ccUnbound},
             Case{K(vkLetter('S'), S), ccUnbound},
         }) {
        EXPECT_EQ(p.Translate(c.key), c.want) << int(c.key.Key) << "/" << int(c.key.Shift);
        // One processor serves the whole loop, so a state left over from one case would change the
        // result of the next.
        EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
    }
}

TEST_F(MainTables, TwoKeySequences) {
    struct Case {
        TVanKeyEvent second;
        TCommandCode want;
    };
    // The second key is accepted plain or with Ctrl, so S and Ctrl+S both finish Ctrl+Q as ccHome.
    // Shift, Alt or Ctrl+Shift on the same letter matches nothing and fails the sequence.
    for (const Case& c : {
             Case{K(vkLetter('S')), ccHome},
             Case{Ctrl('S'), ccHome},
             Case{K(vkLetter('D')), ccEnd},
             Case{K(vkLetter('S'), S), ccSequenceFailed},
             Case{K(vkLetter('S'), kmAlt), ccSequenceFailed},
             Case{K(vkLetter('S'), CS), ccSequenceFailed},
             Case{K(vkDigit(7)), ccGotoMarker7},
             Case{K(vkF5), ccSequenceFailed},
         }) {
        // Must hold before the second key is sent: from idle, that key would be looked up as a
        // first key and the case would test something else.
        ASSERT_EQ(p.Translate(Ctrl('Q')), ccAwaitSecondKey);
        EXPECT_EQ(p.State(), TVanCommandProcessor::psAwaitSecond);
        EXPECT_EQ(p.PendingKey(), vkLetter('Q'));
        EXPECT_EQ(p.PendingShift(), kmCtrl);
        EXPECT_EQ(p.Translate(c.second), c.want);
        // Success and failure both end the sequence, so the next pass can start with Ctrl+Q again.
        EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
    }
    // After a failed sequence the key is not translated again: the next S is just an S.
    p.Translate(Ctrl('Q'));
    EXPECT_EQ(p.Translate(K(vkLetter('S'), S)), ccSequenceFailed);
    // A new prefix is accepted directly after the failure, which shows that nothing of the old
    // sequence was kept.
    EXPECT_EQ(p.Translate(Ctrl('K')), ccAwaitSecondKey);
    EXPECT_EQ(p.Translate(K(vkDigit(0), C)), ccSetMarker0);
}

TEST_F(MainTables, ModifierAndLockKeysKeepTheSequencePending) {
    ASSERT_EQ(p.Translate(Ctrl('Q')), ccAwaitSecondKey);
    // Pressing Ctrl+S as a second key first delivers an event for Ctrl itself, and a held key
    // repeats, hence vkControl twice. If such an event counted as the second key, Ctrl+Q Ctrl+S
    // could never be completed.
    for (std::uint8_t key :
         {vkControl, vkControl, vkShift, vkMenu, vkCapital, vkNumLock, vkScroll}) {
        EXPECT_EQ(p.Translate(K(key, C)), ccAwaitSecondKey);
        EXPECT_EQ(p.State(), TVanCommandProcessor::psAwaitSecond);
    }
    EXPECT_EQ(p.Translate(Ctrl('S')), ccHome);
    // Idle, they are unbound and change nothing.
    for (std::uint8_t key : {vkControl, vkShift, vkMenu, vkCapital, vkNumLock, vkScroll})
        EXPECT_EQ(p.Translate(K(key, C)), ccUnbound);
    EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
}

TEST_F(MainTables, CtrlCharLetsTheNextKeyPass) {
    // Ctrl+P makes the processor hand back the next real key as ccUnbound even if a table binds
    // it. This lasts for one key: the first Ctrl+X below is passed through, the second is ccDown
    // again.
    ASSERT_EQ(p.Translate(Ctrl('P')), ccCtrlChar);
    EXPECT_EQ(p.State(), TVanCommandProcessor::psPassNext);
    // A modifier going down in between leaves it waiting for the real key.
    EXPECT_EQ(p.Translate(K(vkControl, C)), ccUnbound);
    EXPECT_EQ(p.State(), TVanCommandProcessor::psPassNext);
    EXPECT_EQ(p.Translate(Ctrl('X')), ccUnbound); // would be ccDown
    EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
    EXPECT_EQ(p.Translate(Ctrl('X')), ccDown);
}

TEST_F(MainTables, OnlyTheLowByteOfTheKeyCounts) {
    EXPECT_EQ(p.Translate(K(0x0100 | vkLeft)), ccLeft);
    // With the high byte dropped, 0xFF00 | X is the same key as X, and Ctrl+X is ccDown in
    // WordStar.
    EXPECT_EQ(p.Translate(K(0xFF00 | vkLetter('X'), C)), ccDown);
}

TEST_F(MainTables, ResetStateForgetsThePendingKey) {
    p.Translate(Ctrl('Q'));
    p.ResetState();
    EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
    EXPECT_EQ(p.PendingKey(), 0);
    // Had the prefix survived the reset, S would complete Ctrl+Q and return ccHome.
    EXPECT_EQ(p.Translate(K(vkLetter('S'))), ccUnbound);
}

TEST(CommandProcessor, AZeroCommandActsAsAMissingBinding) {
    TVanCommandProcessor p;
    std::vector<std::unique_ptr<TVanCommandTable>> tables;
    tables.push_back(std::make_unique<TVanCommandTable>("Front"));
    // Front is searched first and its keys match, but a ccNone command does not stop the search.
    // Default comes next and supplies ccCut; WordStar, which would give ccDown, stands behind it.
    tables.back()->Add({vkLetter('X'), kmCtrl, 0, 0, ccNone});
    tables.back()->Add({vkLetter('Q'), kmCtrl, vkLetter('S'), kmPlainOrCtrl, ccNone});
    tables.push_back(MakeBuiltinTable("Default", true));
    tables.push_back(MakeBuiltinTable("WordStar", true));
    p.ReplaceTables(std::move(tables));
    EXPECT_EQ(p.Translate(Ctrl('X')), ccCut); // from Default
    EXPECT_EQ(p.Translate(Ctrl('Q')), ccAwaitSecondKey);
    // The zero second-key binding in Front leaves the sequence for WordStar to complete.
    EXPECT_EQ(p.Translate(K(vkLetter('S'))), ccHome);
    EXPECT_EQ(p.State(), TVanCommandProcessor::psIdle);
}

TEST(CommandProcessor, TableByNameIgnoresCaseAndTakesTheFirst) {
    TVanCommandProcessor p;
    // Addresses are compared, so the lookup must return the processor's own table and not a copy.
    EXPECT_EQ(p.TableByName("wordstar"), &p.Table(1));
    EXPECT_EQ(p.TableByName("GRID"), &p.Table(2));
    // A name that is not found gives a null pointer, whereas an index out of range throws, so
    // callers have to handle the two lookups differently.
    EXPECT_EQ(p.TableByName("Nothing"), nullptr);
    EXPECT_THROW(p.Table(3), ETableNotFound);
    EXPECT_THROW(p.Table(-1), ETableNotFound);
}

TEST(CommandProcessor, AddTableRenamesTakenNames) {
    TVanCommandProcessor p;
    struct Case {
        std::string added, stored;
    };
    // The cases share one processor, so their order matters: a result depends on the names stored
    // before it. "Mine12" becomes "Mine1" because its base "Mine" was added just above, and "42"
    // is kept because neither "42" nor its base "4" is taken at that point.
    for (const Case& c : {
             Case{"Default", "Default1"},
             Case{"Default", "Default2"},
             Case{"default7", "default3"}, // the base is taken: digits stripped, next free number
             Case{"Mine", "Mine"},
             Case{"Mine12", "Mine1"},
             Case{"Other5", "Other5"}, // neither "Other" nor "Other5" taken
             Case{"Other5", "Other1"}, // the same name again still gets a name of its own
             Case{"42", "42"},
             Case{"4", "4"}, // one character is always kept: the base of "4" is "4"
             Case{"4", "41"},
             Case{"(Unknown)", "(Unknown)"},
         }) {
        auto table = std::make_unique<TVanCommandTable>();
        table->SetTableName(c.added);
        EXPECT_EQ(p.AddTable(std::move(table)).TableName(), c.stored) << c.added;
    }
    // Three built-in tables plus the eleven added here; a new table goes to the end, so the last
    // one has index 13.
    EXPECT_EQ(p.TableCount(), 14);
    EXPECT_EQ(p.Table(13).TableName(), "(Unknown)");
}

TEST(CommandProcessor, AddCommandChecksTableAndDuplicates) {
    TVanCommandProcessor p;
    const TCommandEntry ctrlS{vkLetter('S'), kmCtrl, 0, 0, ccLeft};
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try {
        p.AddCommand("WordStar", ctrlS);
        FAIL() << "no exception";
    } catch (const EDuplicateCommand& e) {
        EXPECT_STREQ(e.what(), "Duplicate command found while adding a new command to the table");
    }
    // Same keys, other command: still a duplicate.
    EXPECT_THROW(p.AddCommand("wordstar", {vkLetter('S'), kmCtrl, 0, 0, ccHome}),
                 ECmdProcessorError);
    try {
        p.AddCommand("NoSuchTable", ctrlS);
        FAIL() << "no exception";
    } catch (const ETableNotFound& e) {
        EXPECT_STREQ(e.what(), "Command table not found or command table index out of range");
    }
    // A missing table must also be catchable through the base exception type; a non-null pointer
    // shows that this handler ran.
    const EVanException* base = nullptr;
    try {
        p.AddCommand("Nope", ctrlS);
    } catch (const EVanException& e) {
        base = &e;
    }
    EXPECT_NE(base, nullptr);
    // The refused additions must leave the table at its 40 entries.
    EXPECT_EQ(p.TableByName("WordStar")->Count(), 40);
    // Duplicates are looked for within one table only: WordStar refused these keys, Grid takes
    // them. The result is the index of the new entry, 38 after the existing 0 to 37.
    EXPECT_EQ(p.AddCommand("Grid", ctrlS), 38);
    EXPECT_EQ(p.TableByName("Grid")->Entry(38), ctrlS);
}

TEST(CommandTable, Operations) {
    TVanCommandTable t;
    EXPECT_EQ(t.TableName(), "(Unknown)");
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.Count(), 0);
    // b and c have the same first key and modifiers and differ only in the second key, so a search
    // that ignored the second half would confuse them.
    const TCommandEntry a{1, 0, 0, 0, 10}, b{2, 4, 0, 0, 20}, c{2, 4, 3, 128, 30};
    EXPECT_EQ(t.Add(a), 0);
    EXPECT_EQ(t.Add(c), 1);
    // Insert moves later entries up: a, c becomes a, b, c, which the indexes 1 and 2 below rely
    // on.
    t.Insert(1, b);
    EXPECT_EQ(t.IndexOf(TCommandEntry{2, 4, 0, 0, 999}), 1); // command does not count
    EXPECT_EQ(t.IndexOf(c), 2);
    EXPECT_EQ(t.IndexOf(TCommandEntry{2, 4, 3, 0, 30}), -1);
    EXPECT_EQ(t.IndexOfKeys(c.Keys()), 2);
    // The four key fields are packed into one number from the lowest byte up: key 2, modifiers 4,
    // second key 3, second modifiers 128 (0x80), giving 0x80030402. The command is not part of it,
    // so FromKeys needs it separately.
    EXPECT_EQ(c.Keys(), 0x80030402u);
    EXPECT_EQ(TCommandEntry::FromKeys(c.Keys(), 30), c);
    t.Replace(0, {1, 0, 0, 0, 11});
    EXPECT_EQ(t.Entry(0).Cmd, 11);
    t.Delete(1);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Entry(1), c);
    t.Insert(2, a); // at the end
    EXPECT_EQ(t.Entry(2), a);
    // With three entries the valid indexes are 0 to 2. Insert also accepts the count itself, as an
    // append, so its first bad index is 4.
    for (int bad : {-1, 3})
        EXPECT_THROW(t.Entry(bad), ECmdProcessorError) << bad;
    EXPECT_THROW(t.Delete(3), ECmdProcessorError);
    EXPECT_THROW(t.Replace(-1, a), ECmdProcessorError);
    EXPECT_THROW(t.Insert(4, a), ECmdProcessorError);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    // Names are cut to 255 characters, the most that the one-byte name length in the stored form
    // can express.
    t.SetTableName(std::string(300, 'x'));
    EXPECT_EQ(t.TableName().size(), 255u);
}

// Random keys through the main window's tables: whatever comes, modifier keys never change the
// state, every result is one the translator may give, and the state after a result is the one its
// meaning implies.
TEST_F(MainTables, RandomKeysKeepTheStateConsistent) {
    // The fixed seed and the raw generator output give the same key sequence on any standard
    // library, so a failing step can be repeated.
    std::mt19937 rng(1234);
    const std::uint8_t keys[] = {vkLetter('Q'), vkLetter('K'), vkLetter('P'), vkLetter('S'),
                                 vkLetter('X'), vkDigit(1),    vkLeft,        vkF5,
                                 vkControl,     vkShift,       vkCapital,     vkBack};
    const TKeyModifiers mods[] = {kmNone, kmCtrl, kmShift, kmCtrl | kmShift, kmAlt};
    for (int i = 0; i < 20000; ++i) {
        const TVanKeyEvent e{keys[rng() % std::size(keys)], mods[rng() % std::size(mods)]};
        const auto before = p.State();
        const TCommandCode r = p.Translate(e);
        const auto after = p.State();
        // Handled before the psPassNext branch, because a modifier key does not use up the pass
        // that Ctrl+P granted.
        if (e.Key == vkControl || e.Key == vkShift || e.Key == vkCapital) {
            ASSERT_EQ(before, after);
            ASSERT_EQ(r,
                      before == TVanCommandProcessor::psAwaitSecond ? ccAwaitSecondKey : ccUnbound);
            continue;
        }
        if (before == TVanCommandProcessor::psPassNext) {
            ASSERT_EQ(r, ccUnbound);
            ASSERT_EQ(after, TVanCommandProcessor::psIdle);
            continue;
        }
        if (r == ccAwaitSecondKey) {
            ASSERT_EQ(after, TVanCommandProcessor::psAwaitSecond);
            // A real key answered with ccAwaitSecondKey must itself have become the stored prefix.
            ASSERT_EQ(p.PendingKey(), e.Key);
        } else if (r == ccCtrlChar) {
            ASSERT_EQ(after, TVanCommandProcessor::psPassNext);
        } else {
            ASSERT_EQ(after, TVanCommandProcessor::psIdle);
            ASSERT_TRUE(r <= ccLastNamed || r == ccUnbound || r == ccSequenceFailed) << r;
            // A pending sequence ends in a command or in failure, never as an unbound key.
            if (before == TVanCommandProcessor::psAwaitSecond)
                ASSERT_NE(r, ccUnbound);
            else
                ASSERT_NE(r, ccSequenceFailed);
        }
    }
}

} // namespace
