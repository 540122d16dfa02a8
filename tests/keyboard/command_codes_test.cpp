/*
 * Pins down the keyboard command numbering and the built-in key tables by comparing them with a
 * second copy written as readable text. The ordered name list gives each command its expected
 * number, and the first test checks the header constants against it. The second test turns rows
 * such as "Ctrl+Left" and "ccWordLeft" into table entries through the same list and compares them,
 * position by position, with the real tables. A change to the name order therefore affects both
 * tests.
 */
#include "keyboard/builtin_tables.h"
#include "keyboard/command_codes.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vantel;

namespace {

// The named command codes in their order, 0 to 75, with the marker ranges written out.
std::vector<std::string> NamedCommandsInOrder() {
    // Position is the expected value, so a name inserted, removed or moved shifts everything after
    // it. The order is written out by hand and must not be replaced by a sort: ccExtendUp stands
    // before ccExtBotOfPage, which a plain string sort would reverse. The 32 names here take 0 to
    // 31, so the goto markers start at 32.
    std::vector<std::string> names = {
        "ccNone",         "ccBack",         "ccBotOfPage",   "ccBotRightCell", "ccCompleteDate",
        "ccCompleteTime", "ccCopy",         "ccCtrlChar",    "ccCut",          "ccDec",
        "ccDel",          "ccDelBol",       "ccDelEol",      "ccDelLine",      "ccDelWord",
        "ccDown",         "ccEnd",          "ccExtendDown",  "ccExtendEnd",    "ccExtendHome",
        "ccExtendLeft",   "ccExtendPgDn",   "ccExtendPgUp",  "ccExtendRight",  "ccExtendUp",
        "ccExtBotOfPage", "ccExtFirstPage", "ccExtLastPage", "ccExtTopOfPage", "ccExtWordLeft",
        "ccExtWordRight", "ccFirstPage"};
    for (int i = 0; i <= 9; ++i)
        names.push_back("ccGotoMarker" + std::to_string(i));
    for (const char* n : {"ccHome", "ccInc", "ccIns", "ccLastPage", "ccLeft", "ccNewLine",
                          "ccNextPage", "ccPageLeft", "ccPageRight", "ccPaste", "ccPrevPage",
                          "ccRedo", "ccRestore", "ccRight", "ccScrollDown", "ccScrollUp"})
        names.push_back(n);
    // By this point 58 names are in the list (32, then 10 markers, then 16), so ccSetMarker0 gets
    // 58 and ccTab, after ten more, gets 68.
    for (int i = 0; i <= 9; ++i)
        names.push_back("ccSetMarker" + std::to_string(i));
    for (const char* n : {"ccTab", "ccTableEdit", "ccTopLeftCell", "ccTopOfPage", "ccUndo", "ccUp",
                          "ccWordLeft", "ccWordRight"})
        names.push_back(n);
    return names;
}

std::map<std::string, int> CommandValues() {
    // A name listed twice would keep only its later index and leave the map smaller than the list.
    // The size check in the first test catches that.
    std::map<std::string, int> values;
    const auto names = NamedCommandsInOrder();
    for (std::size_t i = 0; i < names.size(); ++i)
        values[names[i]] = static_cast<int>(i);
    return values;
}

// Uses one token both as text and as the constant, so a name in the table below cannot drift from
// the value it is paired with.
#define CC(name)                                                                                   \
    { #name, name }
const std::vector<std::pair<std::string, TCommandCode>> HeaderConstants = {
    CC(ccNone),         CC(ccBack),         CC(ccBotOfPage),    CC(ccBotRightCell),
    CC(ccCompleteDate), CC(ccCompleteTime), CC(ccCopy),         CC(ccCtrlChar),
    CC(ccCut),          CC(ccDec),          CC(ccDel),          CC(ccDelBol),
    CC(ccDelEol),       CC(ccDelLine),      CC(ccDelWord),      CC(ccDown),
    CC(ccEnd),          CC(ccExtendDown),   CC(ccExtendEnd),    CC(ccExtendHome),
    CC(ccExtendLeft),   CC(ccExtendPgDn),   CC(ccExtendPgUp),   CC(ccExtendRight),
    CC(ccExtendUp),     CC(ccExtBotOfPage), CC(ccExtFirstPage), CC(ccExtLastPage),
    CC(ccExtTopOfPage), CC(ccExtWordLeft),  CC(ccExtWordRight), CC(ccFirstPage),
    CC(ccGotoMarker0),  CC(ccGotoMarker1),  CC(ccGotoMarker2),  CC(ccGotoMarker3),
    CC(ccGotoMarker4),  CC(ccGotoMarker5),  CC(ccGotoMarker6),  CC(ccGotoMarker7),
    CC(ccGotoMarker8),  CC(ccGotoMarker9),  CC(ccHome),         CC(ccInc),
    CC(ccIns),          CC(ccLastPage),     CC(ccLeft),         CC(ccNewLine),
    CC(ccNextPage),     CC(ccPageLeft),     CC(ccPageRight),    CC(ccPaste),
    CC(ccPrevPage),     CC(ccRedo),         CC(ccRestore),      CC(ccRight),
    CC(ccScrollDown),   CC(ccScrollUp),     CC(ccSetMarker0),   CC(ccSetMarker1),
    CC(ccSetMarker2),   CC(ccSetMarker3),   CC(ccSetMarker4),   CC(ccSetMarker5),
    CC(ccSetMarker6),   CC(ccSetMarker7),   CC(ccSetMarker8),   CC(ccSetMarker9),
    CC(ccTab),          CC(ccTableEdit),    CC(ccTopLeftCell),  CC(ccTopOfPage),
    CC(ccUndo),         CC(ccUp),           CC(ccWordLeft),     CC(ccWordRight),
};
#undef CC

TEST(CommandCodes, NamedCodesAreNumberedInAlphabeticalOrder) {
    const auto values = CommandValues();
    // Both sizes are fatal checks: 76 distinct names on one side and 76 constants on the other,
    // before the loop matches them by name. The loop's at() throws on a name the list lacks, which
    // fails the test.
    ASSERT_EQ(values.size(), 76u);
    ASSERT_EQ(HeaderConstants.size(), 76u);
    for (const auto& [name, code] : HeaderConstants)
        EXPECT_EQ(values.at(name), code) << name;
    // The values the rest of the program relies on by number.
    EXPECT_EQ(ccBack, 1);
    EXPECT_EQ(ccCtrlChar, 7);
    EXPECT_EQ(ccGotoMarker0, 32);
    EXPECT_EQ(ccHome, 42);
    EXPECT_EQ(ccLeft, 46);
    EXPECT_EQ(ccRestore, 54);
    EXPECT_EQ(ccSetMarker0, 58);
    EXPECT_EQ(ccTab, 68);
    EXPECT_EQ(ccUndo, 72);
    EXPECT_EQ(ccWordRight, 75);
    // These four codes lie above the consecutive range 0 to 75 and are not in HeaderConstants, so
    // this is the place where their values are checked.
    EXPECT_EQ(ccChar, 249);
    EXPECT_EQ(ccUnbound, 252);
    EXPECT_EQ(ccSequenceFailed, 254);
    EXPECT_EQ(ccAwaitSecondKey, 255);
    // ParseKeys writes the modifier bits as the literals 2, 4 and 8, so these checks also tie its
    // results to the header.
    EXPECT_EQ(kmShift, 2);
    EXPECT_EQ(kmCtrl, 4);
    EXPECT_EQ(kmAlt, 8);
}

// --- The built-in tables, written out as a user reads them ---------------------------------------

std::uint8_t KeyCode(const std::string& name) {
    // The codes are literals rather than constants from the key header, so the expected entries do
    // not depend on that header. "F2" needs an entry because only one-character names get past the
    // fallback below.
    static const std::map<std::string, std::uint8_t> named = {
        {"Left", 0x25}, {"Right", 0x27}, {"Up", 0x26},   {"Down", 0x28},      {"Home", 0x24},
        {"End", 0x23},  {"PgUp", 0x21},  {"PgDn", 0x22}, {"Ins", 0x2D},       {"Del", 0x2E},
        {"Tab", 0x09},  {"Enter", 0x0D}, {"F2", 0x71},   {"Backspace", 0x08},
    };
    if (auto it = named.find(name); it != named.end())
        return it->second;
    // For capital letters and digits the virtual key code equals the ASCII code, so "S" gives
    // 0x53. Lowercase letters are rejected.
    if (name.size() == 1 &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<std::uint8_t>(name[0]);
    // Marks the test as failed but lets it run on; the 0 returned then usually shows up as a
    // mismatch in the entry as well.
    ADD_FAILURE() << "unknown key name " << name;
    return 0;
}

// "Ctrl+Shift+PgUp" or "Ctrl+Q, S" (a sequence: the second key with no modifier or Ctrl alone).
TCommandEntry ParseKeys(const std::string& keys, const std::string& command) {
    // The |= steps and any field left unset below build on the default values of TCommandEntry.
    // "Ctrl+Shift+PgUp" with ccExtTopOfPage gives Shift1 = 4 | 2 = 6, Key1 = 0x21 and Cmd = 28.
    TCommandEntry e;
    std::string first = keys, second;
    // The comma and space together separate the two keys, hence the skip of 2. "Ctrl+Q, S" splits
    // into "Ctrl+Q" and "S".
    if (auto comma = keys.find(", "); comma != std::string::npos) {
        first = keys.substr(0, comma);
        second = keys.substr(comma + 2);
    }
    std::stringstream parts(first);
    std::string part;
    // Modifiers may come in any order, since each part is tested by itself. A part that is no
    // modifier becomes the key, and a later one would overwrite an earlier one.
    while (std::getline(parts, part, '+')) {
        if (part == "Ctrl")
            e.Shift1 |= 4;
        else if (part == "Shift")
            e.Shift1 |= 2;
        else if (part == "Alt")
            e.Shift1 |= 8;
        else
            e.Key1 = KeyCode(part);
    }
    if (!second.empty()) {
        // The second key is looked up whole, so it must be a bare key name; "Ctrl+S" here would be
        // reported as unknown. For "Ctrl+Q, S" the entry becomes Shift1 = 4, Key1 = 0x51, Key2 =
        // 0x53, Shift2 = 0x80.
        e.Key2 = KeyCode(second);
        e.Shift2 = 0x80;
    }
    // An unknown command name throws here instead of producing a wrong number.
    e.Cmd = static_cast<std::uint16_t>(CommandValues().at(command));
    return e;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// The prefix must end with its separator, because the digit is appended directly: "Ctrl+Q, " with
// 3 gives "Ctrl+Q, 3" and ccGotoMarker3, which is 35.
void AddDigitRows(Rows& rows, const std::string& prefix, const std::string& command) {
    for (int d = 0; d <= 9; ++d)
        rows.push_back({prefix + std::to_string(d), command + std::to_string(d)});
}

Rows DefaultRows() {
    // Row order is part of the expectation. Several keys may share a command, as Shift+Del and
    // Ctrl+X both cut. These 44 rows and the 20 digit rows make the 64 the test demands.
    Rows rows = {
        {"Left", "ccLeft"},
        {"Right", "ccRight"},
        {"Ctrl+Left", "ccWordLeft"},
        {"Ctrl+Right", "ccWordRight"},
        {"Home", "ccHome"},
        {"End", "ccEnd"},
        {"Del", "ccDel"},
        {"Backspace", "ccBack"},
        {"Shift+Backspace", "ccBack"},
        {"Ctrl+PgUp", "ccTopOfPage"},
        {"Ctrl+PgDn", "ccBotOfPage"},
        {"Ins", "ccIns"},
        {"Ctrl+Z", "ccUndo"},
        {"Alt+Backspace", "ccRestore"},
        {"Up", "ccUp"},
        {"Down", "ccDown"},
        {"Ctrl+Enter", "ccNewLine"},
        {"Shift+Left", "ccExtendLeft"},
        {"Shift+Right", "ccExtendRight"},
        {"Shift+Home", "ccExtendHome"},
        {"Shift+End", "ccExtendEnd"},
        {"Ctrl+Shift+Left", "ccExtWordLeft"},
        {"Ctrl+Shift+Right", "ccExtWordRight"},
        {"Shift+PgUp", "ccExtendPgUp"},
        {"Shift+PgDn", "ccExtendPgDn"},
        {"Shift+Up", "ccExtendUp"},
        {"Shift+Down", "ccExtendDown"},
        {"Ctrl+Shift+Home", "ccExtFirstPage"},
        {"Ctrl+Shift+End", "ccExtLastPage"},
        {"Ctrl+Shift+PgUp", "ccExtTopOfPage"},
        {"Ctrl+Shift+PgDn", "ccExtBotOfPage"},
        {"Shift+Del", "ccCut"},
        {"Ctrl+X", "ccCut"},
        {"Ctrl+Ins", "ccCopy"},
        {"Ctrl+C", "ccCopy"},
        {"Shift+Ins", "ccPaste"},
        {"Ctrl+V", "ccPaste"},
        {"PgUp", "ccPrevPage"},
        {"PgDn", "ccNextPage"},
        {"Ctrl+Home", "ccFirstPage"},
        {"Ctrl+End", "ccLastPage"},
        {"Tab", "ccTab"},
        {"Ctrl+Tab", "ccTab"},
        {"Ctrl+Shift+Z", "ccRedo"},
    };
    AddDigitRows(rows, "Ctrl+", "ccGotoMarker");
    AddDigitRows(rows, "Ctrl+Shift+", "ccSetMarker");
    return rows;
}

Rows WordStarRows() {
    // Ctrl+Q and Ctrl+K occur only as the first key of a sequence, never as a row of their own.
    // The 20 rows here and 20 digit rows make 40.
    Rows rows = {
        {"Ctrl+S", "ccLeft"},      {"Ctrl+D", "ccRight"},      {"Ctrl+E", "ccUp"},
        {"Ctrl+X", "ccDown"},      {"Ctrl+R", "ccPrevPage"},   {"Ctrl+C", "ccNextPage"},
        {"Ctrl+W", "ccScrollUp"},  {"Ctrl+Z", "ccScrollDown"}, {"Ctrl+A", "ccWordLeft"},
        {"Ctrl+F", "ccWordRight"}, {"Ctrl+Q, S", "ccHome"},    {"Ctrl+Q, D", "ccEnd"},
        {"Ctrl+G", "ccDel"},       {"Ctrl+H", "ccBack"},       {"Ctrl+Y", "ccDelLine"},
        {"Ctrl+Q, Y", "ccDelEol"}, {"Ctrl+V", "ccIns"},        {"Ctrl+T", "ccDelWord"},
        {"Ctrl+P", "ccCtrlChar"},  {"Ctrl+Q, L", "ccRestore"},
    };
    AddDigitRows(rows, "Ctrl+Q, ", "ccGotoMarker");
    AddDigitRows(rows, "Ctrl+K, ", "ccSetMarker");
    return rows;
}

Rows GridRows() {
    // Not a subset of the default rows: Ctrl+Left pages instead of moving by word, Ctrl+Z restores
    // instead of undoing, and Ctrl+PgDn comes before Ctrl+PgUp.
    return {
        {"Left", "ccLeft"},
        {"Right", "ccRight"},
        {"Ctrl+Left", "ccPageLeft"},
        {"Ctrl+Right", "ccPageRight"},
        {"Home", "ccHome"},
        {"End", "ccEnd"},
        {"Del", "ccDel"},
        {"Backspace", "ccBack"},
        {"Ctrl+PgDn", "ccBotOfPage"},
        {"Ctrl+PgUp", "ccTopOfPage"},
        {"Ins", "ccIns"},
        {"Ctrl+Z", "ccRestore"},
        {"Up", "ccUp"},
        {"Down", "ccDown"},
        {"Shift+Left", "ccExtendLeft"},
        {"Shift+Right", "ccExtendRight"},
        {"Shift+Home", "ccExtendHome"},
        {"Shift+End", "ccExtendEnd"},
        {"Ctrl+Shift+Left", "ccExtWordLeft"},
        {"Ctrl+Shift+Right", "ccExtWordRight"},
        {"Shift+PgUp", "ccExtendPgUp"},
        {"Shift+PgDn", "ccExtendPgDn"},
        {"Shift+Up", "ccExtendUp"},
        {"Shift+Down", "ccExtendDown"},
        {"Ctrl+Shift+Home", "ccExtFirstPage"},
        {"Ctrl+Shift+End", "ccExtLastPage"},
        {"Ctrl+Shift+PgUp", "ccExtTopOfPage"},
        {"Ctrl+Shift+PgDn", "ccExtBotOfPage"},
        {"Ctrl+X", "ccCut"},
        {"Ctrl+C", "ccCopy"},
        {"Ctrl+V", "ccPaste"},
        {"PgUp", "ccPrevPage"},
        {"Ctrl+Home", "ccFirstPage"},
        {"PgDn", "ccNextPage"},
        {"Ctrl+End", "ccLastPage"},
        {"Ctrl+Up", "ccTopLeftCell"},
        {"Ctrl+Down", "ccBotRightCell"},
        {"F2", "ccTableEdit"},
    };
}

TEST(BuiltinTables, HoldTheListedEntriesInOrder) {
    struct Case {
        std::string name;
        std::span<const TCommandEntry> actual;
        Rows expected;
        std::size_t count;
    };
    for (const Case& c : {Case{"Default", DefaultCommands(), DefaultRows(), 64},
                          Case{"WordStar", WordStarCommands(), WordStarRows(), 40},
                          Case{"Grid", GridCommands(), GridRows(), 38}}) {
        SCOPED_TRACE(c.name);
        // The first check guards the rows above against accidental edits, the second guards the
        // real table. Both must hold before the loop indexes either one, and a failure ends the
        // whole test, skipping the remaining tables.
        ASSERT_EQ(c.expected.size(), c.count);
        ASSERT_EQ(c.actual.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const TCommandEntry want = ParseKeys(c.expected[i].first, c.expected[i].second);
            EXPECT_EQ(c.actual[i], want) << "entry " << i << ": " << c.expected[i].first;
        }
        // Comparing addresses shows that lookup by name returns a view of the same table, not an
        // equal copy.
        EXPECT_EQ(BuiltinCommandsFor(c.name).data(), c.actual.data());
    }
    EXPECT_EQ(BuiltinCommandsFor("Standard").data(), StandardCommands().data());
    EXPECT_TRUE(BuiltinCommandsFor("Other").empty());
    // Lookup ignores letter case, while an unknown name yields an empty span.
    EXPECT_EQ(BuiltinCommandsFor("wordSTAR").data(), WordStarCommands().data());
}

} // namespace
