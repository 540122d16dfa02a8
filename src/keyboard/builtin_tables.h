#pragma once

#include "keyboard/command_table.h"

#include <span>
#include <string_view>

namespace vantel {

inline constexpr std::string_view DefaultTableName = "Default";
inline constexpr std::string_view WordStarTableName = "WordStar";
inline constexpr std::string_view GridTableName = "Grid";
// The keys of today's desktop editors for what WordStar binds otherwise (Ctrl+F find, Ctrl+Y
// redo, ...): the main window puts it before "Default" in place of "WordStar" when the user
// chooses the standard keys alone.
inline constexpr std::string_view StandardTableName = "Standard";

// The commands of the "Standard" table that the program rather than the editor carries out:
// user commands, handed to the editor's OnUserCommand.
inline constexpr TCommandCode ucFind = ccUserFirst + 1;
inline constexpr TCommandCode ucReplace = ccUserFirst + 2;
inline constexpr TCommandCode ucFindNext = ccUserFirst + 3;
inline constexpr TCommandCode ucGotoLine = ccUserFirst + 4;
inline constexpr TCommandCode ucSelectAll = ccUserFirst + 5;
inline constexpr TCommandCode ucCloseWindow = ccUserFirst + 6;

// The built-in bindings, in their fixed order (64, 40 and 38 entries).
std::span<const TCommandEntry> DefaultCommands();
std::span<const TCommandEntry> WordStarCommands();
std::span<const TCommandEntry> GridCommands();
// The "Standard" table's bindings (7 entries).
std::span<const TCommandEntry> StandardCommands();

// The built-in bindings of the table of that name ("Default", "WordStar", "Grid", "Standard",
// case ignored), or an empty span for any other name.
std::span<const TCommandEntry> BuiltinCommandsFor(std::string_view tableName);

// Case-insensitive (ASCII) comparison of table names.
bool SameTableName(std::string_view a, std::string_view b);

} // namespace vantel
