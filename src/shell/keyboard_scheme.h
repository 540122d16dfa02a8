#pragma once

#include "shell/settings.h"

namespace vantel {

class TVanCommandProcessor;

// Puts the scheme's tables in force on a controller's entry commands: "WordStar" (before
// "Default") for the WordStar and standard keys, "Standard" (before "Default") for the standard
// keys alone. A table the processor lacks is left out.
void ApplyKeyboardScheme(TVanCommandProcessor& commands, TKeyboardScheme scheme);

} // namespace vantel
