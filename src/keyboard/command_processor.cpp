/*
 * Turns key-down events into command codes by searching the active tables in order; the first
 * nonzero command wins. Translate handles the cases that need no table and LookupInTable searches
 * one table, while FState and the pending key carry a two-key sequence from one event to the next.
 * The processor owns its tables, and the functions that add, find and replace them keep lookup by
 * name working without regard to case.
 */
#include "keyboard/command_processor.h"

#include "keyboard/builtin_tables.h"
#include "keyboard/virtual_keys.h"

#include <string>
#include <utility>

namespace vantel {
namespace {

// Pressing Ctrl is a key-down event of its own. Without this test, the Ctrl pressed for the second
// half of Ctrl+Q, Ctrl+S would end the sequence.
bool IsModifierOrLockKey(std::uint8_t key) {
    switch (key) {
    case vkShift:
    case vkControl:
    case vkMenu:
    case vkCapital:
    case vkNumLock:
    case vkScroll:
        return true;
    default:
        return false;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::unique_ptr<TVanCommandTable> MakeBuiltinTable(std::string_view name, bool active) {
    auto table = std::make_unique<TVanCommandTable>(std::string(name), active);
    for (const TCommandEntry& entry : BuiltinCommandsFor(name))
        table->Add(entry);
    return table;
}

// With WordStar first, Ctrl+C is ccNextPage although Default binds it to ccCopy; Ctrl+Insert,
// which WordStar lacks, still copies.
std::vector<std::unique_ptr<TVanCommandTable>> MainWindowTables() {
    std::vector<std::unique_ptr<TVanCommandTable>> tables;
    tables.push_back(MakeBuiltinTable(WordStarTableName, true));
    tables.push_back(MakeBuiltinTable(StandardTableName, false));
    tables.push_back(MakeBuiltinTable(DefaultTableName, true));
    return tables;
}

TVanCommandProcessor::TVanCommandProcessor() {
    struct Builtin {
        std::string_view name;
        bool active;
    };
    for (const Builtin& b : {Builtin{DefaultTableName, true}, Builtin{WordStarTableName, false},
                             Builtin{GridTableName, false}}) {
        // The table must be in the list before its entries, because AddCommand finds it by name.
        AddTable(std::make_unique<TVanCommandTable>(std::string(b.name), b.active));
        // Through AddCommand, so that a duplicate among the built-in entries would be caught.
        for (const TCommandEntry& entry : BuiltinCommandsFor(b.name))
            AddCommand(b.name, entry);
    }
    ResetState();
}

void TVanCommandProcessor::ResetState() {
    FState = psIdle;
    FPendingKey = 0;
    FPendingShift = 0;
}

// Searches one table and moves FState on a match. A result of ccNone, from no match or from an
// entry with command 0, sends Translate to the next table.
TCommandCode TVanCommandProcessor::LookupInTable(const TVanCommandTable& table, std::uint8_t key,
                                                 TKeyModifiers shift) {
    for (const TCommandEntry& e : table.Entries()) {
        // Only the first key is remembered, not its table, so any active table may complete the
        // sequence.
        if (FState == psAwaitSecond) {
            if (e.Key1 != FPendingKey || e.Shift1 != FPendingShift || e.Key2 != key)
                continue;
            if (!(e.Shift2 == shift ||
                  (e.Shift2 == kmPlainOrCtrl && (shift == kmNone || shift == kmCtrl))))
                continue;
            // A command 0 stands for a missing binding: the sequence stays pending for the next
            // table.
            if (e.Cmd != ccNone)
                FState = e.Cmd == ccCtrlChar ? psPassNext : psIdle;
            return e.Cmd;
        }
        if (e.Key1 != key || e.Shift1 != shift)
            continue;
        // The first entry with this key decides, and its command is not looked at yet. Ctrl+Q
        // stops at the Ctrl+Q, S entry; the second key then searches all the Ctrl+Q entries.
        if (e.Key2 != 0) {
            FState = psAwaitSecond;
            FPendingKey = key;
            FPendingShift = shift;
            return ccAwaitSecondKey;
        }
        if (e.Cmd == ccCtrlChar)
            FState = psPassNext;
        return e.Cmd;
    }
    return ccNone;
}

TCommandCode TVanCommandProcessor::Translate(const TVanKeyEvent& event) {
    const auto key = static_cast<std::uint8_t>(event.Key & 0xFF);
    // This comes before the psPassNext test so that after Ctrl+P a bare Ctrl or Shift does not use
    // up the pass meant for the next real key.
    if (IsModifierOrLockKey(key))
        return FState == psAwaitSecond ? ccAwaitSecondKey : ccUnbound;
    if (FState == psPassNext) {
        FState = psIdle;
        return ccUnbound;
    }
    TCommandCode result = ccNone;
    for (const auto& table : FTables) {
        if (!table->Active())
            continue;
        result = LookupInTable(*table, key, event.Shift);
        if (result != ccNone)
            return result;
    }
    // The state is read before it is cleared. A failed second key, such as B after Ctrl+Q, is not
    // tried again as a first key.
    result = FState == psAwaitSecond ? ccSequenceFailed : ccUnbound;
    FState = psIdle;
    return result;
}

TVanCommandTable& TVanCommandProcessor::Table(int index) {
    if (index < 0 || index >= TableCount())
        throw ETableNotFound();
    return *FTables[static_cast<std::size_t>(index)];
}

const TVanCommandTable& TVanCommandProcessor::Table(int index) const {
    return const_cast<TVanCommandProcessor*>(this)->Table(index);
}

// The processor keeps ownership; the pointer survives AddTable but not ClearTables or
// ReplaceTables.
TVanCommandTable* TVanCommandProcessor::TableByName(std::string_view name) {
    for (const auto& table : FTables)
        if (SameTableName(table->TableName(), name))
            return table.get();
    return nullptr;
}

const TVanCommandTable* TVanCommandProcessor::TableByName(std::string_view name) const {
    return const_cast<TVanCommandProcessor*>(this)->TableByName(name);
}

TVanCommandTable& TVanCommandProcessor::AddTable(std::unique_ptr<TVanCommandTable> table) {
    const std::string& name = table->TableName();
    std::size_t baseLength = name.size();
    while (baseLength > 1 && IsDigit(name[baseLength - 1]))
        --baseLength;
    // A copy, since SetTableName changes the string that name refers to. Beside an existing
    // "Default", both "Default" and "Default7" become "Default1" if that is free.
    const std::string base = name.substr(0, baseLength);
    // The name itself is checked as well as its base, so that "Default1" added beside an existing
    // "Default1" (and no "Default") still gets a name of its own.
    if (NameTaken(base) || NameTaken(name)) {
        for (unsigned n = 1;; ++n) {
            std::string candidate = base + std::to_string(n);
            if (!NameTaken(candidate)) {
                table->SetTableName(std::move(candidate));
                break;
            }
        }
    }
    FTables.push_back(std::move(table));
    return *FTables.back();
}

int TVanCommandProcessor::AddCommand(std::string_view tableName, const TCommandEntry& entry) {
    TVanCommandTable* table = TableByName(tableName);
    if (table == nullptr)
        throw ETableNotFound();
    // Only the keys are compared, so binding the same keys to another command also counts as a
    // duplicate.
    if (table->IndexOf(entry) >= 0)
        throw EDuplicateCommand();
    return table->Add(entry);
}

void TVanCommandProcessor::ReplaceTables(std::vector<std::unique_ptr<TVanCommandTable>> tables) {
    FTables = std::move(tables);
    // A first key accepted from the old tables must not wait for a second key in the new ones.
    ResetState();
}

} // namespace vantel
