/*
 * Checks what editors share through a controller, namely one command processor and an insert mode
 * that starts switched on, and that the error for a missing controller keeps its message and its
 * base types.
 */
#include "keyboard/controller.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

using namespace vantel;

namespace {

TEST(Controller, StartsWithBuiltinTablesAndInsertMode) {
    TVanController c;
    EXPECT_TRUE(c.InsertMode());
    EXPECT_EQ(c.EntryCommands().TableCount(), 3);
    EXPECT_EQ(c.EntryCommands().State(), TVanCommandProcessor::psIdle);
}

TEST(Controller, ItsEditorsShareOneProcessor) {
    TVanController c;
    c.EntryCommands().ReplaceTables(MainWindowTables());
    // EntryCommands has to return the same object on repeated calls; with a copy, the pending
    // Ctrl+Q would be lost before D arrives.
    EXPECT_EQ(c.EntryCommands().Translate({vkLetter('Q'), kmCtrl}), ccAwaitSecondKey);
    // A second editor of the window finishes the sequence: it is the same processor.
    EXPECT_EQ(c.EntryCommands().Translate({vkLetter('D'), kmNone}), ccEnd);
}

TEST(Controller, NoControllerAssignedIsAControllerError) {
    try {
        throw ENoControllerAssigned();
    } catch (const EControllerError& e) {
        EXPECT_STREQ(e.what(), "No Controller assigned");
    }
    EXPECT_THROW(throw ENoControllerAssigned(), EVanException);
}

} // namespace
