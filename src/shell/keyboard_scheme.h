#pragma once

#include "shell/settings.h"

#include <memory>

namespace vantel {

class TVanCommandProcessor;
class TVanCommandTable;

// The "Standard" table, filled with its built-in bindings.
std::unique_ptr<TVanCommandTable> MakeStandardTable(bool active);

// Puts the scheme's tables in force on a controller's entry commands: "WordStar" (before
// "Default") for the WordStar and standard keys, "Standard" (before "Default") for the standard
// keys alone. A table the processor lacks is left out.
void ApplyKeyboardScheme(TVanCommandProcessor& commands, TKeyboardScheme scheme);

} // namespace vantel
