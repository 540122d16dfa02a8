/*
 * Builds the four built-in lists of key bindings at compile time and hands them out as read-only
 * spans. Small helpers turn keys, modifiers and a command into one entry, and the two longest
 * lists get their digit keys filled in after the written-out part. BuiltinCommandsFor picks a list
 * by name, both for creating a table and for comparing a table with its defaults when it is
 * stored.
 */
#include "keyboard/builtin_tables.h"

#include "keyboard/virtual_keys.h"

#include <array>

namespace vantel {
namespace {

constexpr std::uint8_t S = kmShift;
constexpr std::uint8_t C = kmCtrl;
constexpr std::uint8_t A = kmAlt;
// Shift1 is matched exactly, so Ctrl+Shift needs a value of its own: 4 | 2 = 6, which an entry for
// C (4) does not accept.
constexpr std::uint8_t CS = kmCtrl | kmShift;

// The modifier comes first here but second in TCommandEntry. Both are bytes, so swapped arguments
// would compile and bind the wrong key. Key2 = 0 marks a single-key binding.
constexpr TCommandEntry Key(std::uint8_t shift, std::uint8_t key, TCommandCode cmd) {
    return TCommandEntry{key, shift, 0, 0, cmd};
}
// Ctrl+first, then second with no modifier or with Ctrl alone.
constexpr TCommandEntry CtrlSeq(char first, std::uint8_t second, TCommandCode cmd) {
    // A nonzero second key makes LookupInTable wait after the first one. With 'K' and the digit 3,
    // Ctrl+K may be followed by 3 or Ctrl+3, but not by Shift+3.
    return TCommandEntry{vkLetter(first), kmCtrl, second, kmPlainOrCtrl, cmd};
}
constexpr TCommandEntry CtrlKey(char letter, TCommandCode cmd) {
    return Key(kmCtrl, vkLetter(letter), cmd);
}

// Ten entries, one per digit 0..9, the digit choosing the bookmark.
template <typename Make> constexpr void PutDigits(TCommandEntry* out, Make make) {
    // Writes out[0] to out[9] without a bounds check, so the caller must point at ten slots kept
    // for it.
    for (int d = 0; d <= 9; ++d)
        out[d] = make(d);
}

constexpr auto MakeDefault() {
    // 44 bindings are written out; the other 20 slots start zeroed and are filled below as 44..53
    // and 54..63. Adding a binding to the list means enlarging the array and moving both start
    // indexes, or PutDigits would overwrite it.
    std::array<TCommandEntry, 64> t{{
        Key(0, vkLeft, ccLeft),
        Key(0, vkRight, ccRight),
        Key(C, vkLeft, ccWordLeft),
        Key(C, vkRight, ccWordRight),
        Key(0, vkHome, ccHome),
        Key(0, vkEnd, ccEnd),
        Key(0, vkDelete, ccDel),
        Key(0, vkBack, ccBack),
        Key(S, vkBack, ccBack),
        Key(C, vkPrior, ccTopOfPage),
        Key(C, vkNext, ccBotOfPage),
        Key(0, vkInsert, ccIns),
        CtrlKey('Z', ccUndo),
        Key(A, vkBack, ccRestore),
        Key(0, vkUp, ccUp),
        Key(0, vkDown, ccDown),
        Key(C, vkReturn, ccNewLine),
        Key(S, vkLeft, ccExtendLeft),
        Key(S, vkRight, ccExtendRight),
        Key(S, vkHome, ccExtendHome),
        Key(S, vkEnd, ccExtendEnd),
        Key(CS, vkLeft, ccExtWordLeft),
        Key(CS, vkRight, ccExtWordRight),
        Key(S, vkPrior, ccExtendPgUp),
        Key(S, vkNext, ccExtendPgDn),
        Key(S, vkUp, ccExtendUp),
        Key(S, vkDown, ccExtendDown),
        Key(CS, vkHome, ccExtFirstPage),
        Key(CS, vkEnd, ccExtLastPage),
        Key(CS, vkPrior, ccExtTopOfPage),
        Key(CS, vkNext, ccExtBotOfPage),
        Key(S, vkDelete, ccCut),
        CtrlKey('X', ccCut),
        Key(C, vkInsert, ccCopy),
        CtrlKey('C', ccCopy),
        Key(S, vkInsert, ccPaste),
        CtrlKey('V', ccPaste),
        Key(0, vkPrior, ccPrevPage),
        Key(0, vkNext, ccNextPage),
        Key(C, vkHome, ccFirstPage),
        Key(C, vkEnd, ccLastPage),
        Key(0, vkTab, ccTab),
        Key(C, vkTab, ccTab),
        Key(CS, vkLetter('Z'), ccRedo),
    }};
    // The marker codes are consecutive, so adding the digit selects one: Ctrl+7 gives 32 + 7 = 39,
    // ccGotoMarker7.
    PutDigits(&t[44], [](int d) {
        return Key(C, vkDigit(d), static_cast<TCommandCode>(ccGotoMarker0 + d));
    });
    PutDigits(&t[54], [](int d) {
        return Key(CS, vkDigit(d), static_cast<TCommandCode>(ccSetMarker0 + d));
    });
    return t;
}

constexpr auto MakeWordStar() {
    std::array<TCommandEntry, 40> t{{
        CtrlKey('S', ccLeft),
        CtrlKey('D', ccRight),
        CtrlKey('E', ccUp),
        CtrlKey('X', ccDown),
        CtrlKey('R', ccPrevPage),
        CtrlKey('C', ccNextPage),
        CtrlKey('W', ccScrollUp),
        CtrlKey('Z', ccScrollDown),
        CtrlKey('A', ccWordLeft),
        CtrlKey('F', ccWordRight),
        CtrlSeq('Q', vkLetter('S'), ccHome),
        CtrlSeq('Q', vkLetter('D'), ccEnd),
        CtrlKey('G', ccDel),
        CtrlKey('H', ccBack),
        CtrlKey('Y', ccDelLine),
        CtrlSeq('Q', vkLetter('Y'), ccDelEol),
        CtrlKey('V', ccIns),
        CtrlKey('T', ccDelWord),
        CtrlKey('P', ccCtrlChar),
        CtrlSeq('Q', vkLetter('L'), ccRestore),
    }};
    // Slots 20..39 follow the 20 written bindings. Ctrl+Q already starts other sequences above, so
    // here only the second key tells the entries apart.
    PutDigits(&t[20], [](int d) {
        return CtrlSeq('Q', vkDigit(d), static_cast<TCommandCode>(ccGotoMarker0 + d));
    });
    PutDigits(&t[30], [](int d) {
        return CtrlSeq('K', vkDigit(d), static_cast<TCommandCode>(ccSetMarker0 + d));
    });
    return t;
}

constexpr std::array<TCommandEntry, 38> Grid{{
    Key(0, vkLeft, ccLeft),
    Key(0, vkRight, ccRight),
    Key(C, vkLeft, ccPageLeft),
    Key(C, vkRight, ccPageRight),
    Key(0, vkHome, ccHome),
    Key(0, vkEnd, ccEnd),
    Key(0, vkDelete, ccDel),
    Key(0, vkBack, ccBack),
    Key(C, vkNext, ccBotOfPage),
    Key(C, vkPrior, ccTopOfPage),
    Key(0, vkInsert, ccIns),
    CtrlKey('Z', ccRestore),
    Key(0, vkUp, ccUp),
    Key(0, vkDown, ccDown),
    Key(S, vkLeft, ccExtendLeft),
    Key(S, vkRight, ccExtendRight),
    Key(S, vkHome, ccExtendHome),
    Key(S, vkEnd, ccExtendEnd),
    Key(CS, vkLeft, ccExtWordLeft),
    Key(CS, vkRight, ccExtWordRight),
    Key(S, vkPrior, ccExtendPgUp),
    Key(S, vkNext, ccExtendPgDn),
    Key(S, vkUp, ccExtendUp),
    Key(S, vkDown, ccExtendDown),
    Key(CS, vkHome, ccExtFirstPage),
    Key(CS, vkEnd, ccExtLastPage),
    Key(CS, vkPrior, ccExtTopOfPage),
    Key(CS, vkNext, ccExtBotOfPage),
    CtrlKey('X', ccCut),
    CtrlKey('C', ccCopy),
    CtrlKey('V', ccPaste),
    Key(0, vkPrior, ccPrevPage),
    Key(C, vkHome, ccFirstPage),
    Key(0, vkNext, ccNextPage),
    Key(C, vkEnd, ccLastPage),
    Key(C, vkUp, ccTopLeftCell),
    Key(C, vkDown, ccBotRightCell),
    Key(0, vkF2, ccTableEdit),
}};

// Holds only the keys that need a meaning of their own. Ctrl+C, for instance, is absent, so with
// this table in place of WordStar it reaches Default and copies.
constexpr std::array<TCommandEntry, 7> Standard{{
    CtrlKey('F', ucFind),
    CtrlKey('H', ucReplace),
    CtrlKey('G', ucGotoLine),
    CtrlKey('A', ucSelectAll),
    CtrlKey('Y', ccRedo),
    CtrlKey('W', ucCloseWindow),
    Key(0, static_cast<std::uint8_t>(vkF1 + 2), ucFindNext),
}};

constexpr auto Default = MakeDefault();
constexpr auto WordStar = MakeWordStar();

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::span<const TCommandEntry> DefaultCommands() {
    return Default;
}
std::span<const TCommandEntry> WordStarCommands() {
    return WordStar;
}
std::span<const TCommandEntry> GridCommands() {
    return Grid;
}

std::span<const TCommandEntry> StandardCommands() {
    return Standard;
}

// Names of different length never match, which also keeps the index into b within range.
bool SameTableName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

// The whole name must match, so a table that AddTable renamed to "Default1" gets the empty span.
std::span<const TCommandEntry> BuiltinCommandsFor(std::string_view tableName) {
    if (SameTableName(tableName, DefaultTableName))
        return Default;
    if (SameTableName(tableName, WordStarTableName))
        return WordStar;
    if (SameTableName(tableName, GridTableName))
        return Grid;
    if (SameTableName(tableName, StandardTableName))
        return StandardCommands();
    return {};
}

} // namespace vantel
