#include "keyboard/controller.h"

#include "keyboard/table_store.h"

#include <cstdio>
#include <utility>

namespace vantel {
namespace {

TVanController::TErrorBox& ErrorBox() {
    static TVanController::TErrorBox box;
    return box;
}

} // namespace

TVanController::TVanController() : FEntryCommands(std::make_unique<TVanCommandProcessor>()) {}

void TVanController::ReadTables(std::span<const std::uint8_t> stored) {
    ReadCommandTables(*FEntryCommands, stored);
}

std::vector<std::uint8_t> TVanController::WriteTables() const {
    return WriteCommandTables(*FEntryCommands);
}

void TVanController::SetEpoch(int epoch) {
    if (epoch >= MinEpoch && epoch <= MaxEpoch)
        FEpoch = static_cast<std::int16_t>(epoch);
}

void TVanController::ReportError(void* sender, int code, const std::string& message) const {
    if (OnError) {
        OnError(sender, code, message);
        return;
    }
    if (ErrorBox()) {
        ErrorBox()(message);
        return;
    }
    // No window system attached (tests, tools): the message must still not vanish.
    std::fprintf(stderr, "%s\n", message.c_str());
}

void TVanController::SetErrorBox(TErrorBox box) {
    ErrorBox() = std::move(box);
}

} // namespace vantel
