#pragma once

#include "keyboard/command_codes.h"
#include "keyboard/command_table.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vantel {

// Translates key-down events into command codes through an ordered list of named tables, and
// remembers the first key of a two-key sequence between events. One processor is shared by all
// editors of a window, so a sequence begun in one editor may be finished in another.
class TVanCommandProcessor {
public:
    enum TState : std::uint8_t {
        psIdle = 0,        // no key pending
        psAwaitSecond = 1, // a first key was accepted; the second is awaited
        psPassNext = 2,    // the next key passes untranslated (after ccCtrlChar)
    };

    // Holds the built-in tables "Default" (active), "WordStar" and "Grid" (not active).
    TVanCommandProcessor();
    TVanCommandProcessor(const TVanCommandProcessor&) = delete;
    TVanCommandProcessor& operator=(const TVanCommandProcessor&) = delete;

    TCommandCode Translate(const TVanKeyEvent& event);
    void ResetState();

    TState State() const { return FState; }
    std::uint8_t PendingKey() const { return FPendingKey; }
    TKeyModifiers PendingShift() const { return FPendingShift; }

    int TableCount() const { return static_cast<int>(FTables.size()); }
    // Raises ETableNotFound for an index out of range.
    TVanCommandTable& Table(int index);
    const TVanCommandTable& Table(int index) const;
    // The first table of that name, case ignored; nullptr when there is none.
    TVanCommandTable* TableByName(std::string_view name);
    const TVanCommandTable* TableByName(std::string_view name) const;

    // Appends the table, renaming it first when its name is taken: trailing digits are stripped
    // (keeping one character at least) and the smallest free number from 1 up is appended.
    TVanCommandTable& AddTable(std::unique_ptr<TVanCommandTable> table);
    // Appends an entry to the table of that name. Raises ETableNotFound or EDuplicateCommand.
    int AddCommand(std::string_view tableName, const TCommandEntry& entry);

    // Removes every table, or puts a whole new list in place of the old one.
    void ClearTables() { FTables.clear(); }
    void ReplaceTables(std::vector<std::unique_ptr<TVanCommandTable>> tables);
    const std::vector<std::unique_ptr<TVanCommandTable>>& Tables() const { return FTables; }

private:
    TCommandCode LookupInTable(const TVanCommandTable& table, std::uint8_t key,
                               TKeyModifiers shift);
    bool NameTaken(std::string_view name) const { return TableByName(name) != nullptr; }

    std::vector<std::unique_ptr<TVanCommandTable>> FTables;
    TState FState = psIdle;
    std::uint8_t FPendingKey = 0;
    TKeyModifiers FPendingShift = 0;
};

// A table filled with the built-in entries of that name ("Default", "WordStar", "Grid" or
// "Standard").
std::unique_ptr<TVanCommandTable> MakeBuiltinTable(std::string_view name, bool active);

// The tables of the main window's controller, shared by all its editors: "WordStar" before
// "Default", both active, so the WordStar keys win where both bind a key; between them
// "Standard", not active, which stands in for "WordStar" when the user chooses the standard keys
// alone.
std::vector<std::unique_ptr<TVanCommandTable>> MainWindowTables();

} // namespace vantel
