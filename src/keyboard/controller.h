#pragma once

#include "keyboard/command_processor.h"
#include "store/van_exception.h"

#include <memory>
#include <string>

namespace vantel {

class EControllerError : public EVanException {
public:
    explicit EControllerError(const std::string& message) : EVanException(message) {}
};

// Raised when an editor's window is to be created and no controller can be found for it.
class ENoControllerAssigned : public EControllerError {
public:
    ENoControllerAssigned() : EControllerError("No Controller assigned") {}
};

// The settings the editing controls of one window share: one command processor (so one pending
// first key and one ordered list of tables) and the insert mode left behind by the last control.
class TVanController {
public:
    TVanController();
    TVanController(const TVanController&) = delete;
    TVanController& operator=(const TVanController&) = delete;

    TVanCommandProcessor& EntryCommands() { return *FEntryCommands; }
    const TVanCommandProcessor& EntryCommands() const { return *FEntryCommands; }

    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool insert) { FInsertMode = insert; }

private:
    std::unique_ptr<TVanCommandProcessor> FEntryCommands;
    bool FInsertMode = true;
};

} // namespace vantel
