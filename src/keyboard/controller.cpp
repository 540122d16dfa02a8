/*
 * Creates each controller's own command processor, which EntryCommands dereferences without a
 * check.
 */
#include "keyboard/controller.h"

namespace vantel {

TVanController::TVanController() : FEntryCommands(std::make_unique<TVanCommandProcessor>()) {}

} // namespace vantel
