#include "shell/keyboard_scheme.h"

#include "keyboard/builtin_tables.h"
#include "keyboard/command_processor.h"

namespace vantel {

void ApplyKeyboardScheme(TVanCommandProcessor& commands, TKeyboardScheme scheme) {
    const bool standardOnly = scheme == TKeyboardScheme::Standard;
    if (TVanCommandTable* ws = commands.TableByName(WordStarTableName))
        ws->SetActive(!standardOnly);
    if (TVanCommandTable* standard = commands.TableByName(StandardTableName))
        standard->SetActive(standardOnly);
    // A key already half-way through a two-key sequence belongs to the old tables.
    commands.ResetState();
}

} // namespace vantel
