#pragma once

#include "keyboard/command_table.h"

#include <span>
#include <string_view>

namespace vantel {

inline constexpr std::string_view DefaultTableName = "Default";
inline constexpr std::string_view WordStarTableName = "WordStar";
inline constexpr std::string_view GridTableName = "Grid";

// The built-in bindings, in their fixed order (64, 40 and 38 entries).
std::span<const TCommandEntry> DefaultCommands();
std::span<const TCommandEntry> WordStarCommands();
std::span<const TCommandEntry> GridCommands();

// The built-in bindings of the table of that name ("Default", "WordStar", "Grid", case ignored), or
// an empty span for any other name.
std::span<const TCommandEntry> BuiltinCommandsFor(std::string_view tableName);
bool IsBuiltinTableName(std::string_view tableName);

// Case-insensitive (ASCII) comparison of table names.
bool SameTableName(std::string_view a, std::string_view b);

} // namespace vantel
