#pragma once

#include "keyboard/command_processor.h"
#include "store/van_exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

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
// first key and one ordered list of tables), the insert mode left behind by the last control, and
// the error report of the entry fields.
class TVanController {
public:
    // The entry field reporting, its error code and the message.
    using TErrorEvent = std::function<void(void* sender, int code, const std::string& message)>;
    using TEditEvent = std::function<void(void* sender)>;
    // Shows a message in an error box with an OK button; installed once by the platform layer.
    using TErrorBox = std::function<void(const std::string& message)>;

    static constexpr std::int16_t MinEpoch = 1600;
    static constexpr std::int16_t MaxEpoch = 3999;

    TVanController();
    TVanController(const TVanController&) = delete;
    TVanController& operator=(const TVanController&) = delete;

    TVanCommandProcessor& EntryCommands() { return *FEntryCommands; }
    const TVanCommandProcessor& EntryCommands() const { return *FEntryCommands; }

    // The stored table list of the owning window replaces the tables (see table_store.h).
    void ReadTables(std::span<const std::uint8_t> stored);
    std::vector<std::uint8_t> WriteTables() const;

    std::int16_t Epoch() const { return FEpoch; }
    // Values outside MinEpoch..MaxEpoch are ignored.
    void SetEpoch(int epoch);

    bool EntryErrorPending() const { return FEntryErrorPending; }
    void SetEntryErrorPending(bool pending) { FEntryErrorPending = pending; }

    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool insert) { FInsertMode = insert; }

    // Calls OnError when set, otherwise shows the message in the error box.
    void ReportError(void* sender, int code, const std::string& message) const;
    static void SetErrorBox(TErrorBox box);

    // Buttons the entry fields of the form treat specially when the focus moves to them; opaque to
    // this layer, cleared by the form when the control goes.
    void* BtnCancel = nullptr;
    void* BtnHelp = nullptr;
    void* BtnRestore = nullptr;

    TErrorEvent OnError;
    TEditEvent OnPreEdit;
    TEditEvent OnPostEdit;
    std::int32_t Tag = 0;

private:
    std::unique_ptr<TVanCommandProcessor> FEntryCommands;
    std::int16_t FEpoch = 1900;
    bool FEntryErrorPending = false;
    bool FInsertMode = true;
};

} // namespace vantel
