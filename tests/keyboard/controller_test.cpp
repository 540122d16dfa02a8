#include "keyboard/controller.h"
#include "keyboard/table_store.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

using namespace vantel;

namespace {

TEST(Controller, StartsWithBuiltinTablesInsertModeAndEpoch1900) {
    TVanController c;
    EXPECT_TRUE(c.InsertMode());
    EXPECT_FALSE(c.EntryErrorPending());
    EXPECT_EQ(c.Epoch(), 1900);
    EXPECT_EQ(c.Tag, 0);
    EXPECT_EQ(c.EntryCommands().TableCount(), 3);
    EXPECT_EQ(c.EntryCommands().State(), TVanCommandProcessor::psIdle);
}

TEST(Controller, EpochTakesOnlyValuesFrom1600To3999) {
    TVanController c;
    struct Case {
        int set, want;
    };
    for (const Case& k : {Case{1599, 1900}, Case{4000, 1900}, Case{1600, 1600}, Case{-5, 1600},
                          Case{3999, 3999}, Case{70000, 3999}, Case{2000, 2000}}) {
        c.SetEpoch(k.set);
        EXPECT_EQ(c.Epoch(), k.want) << k.set;
    }
}

TEST(Controller, SharesOneProcessorAndReadsTheWindowsTables) {
    TVanController c;
    c.ReadTables(MainWindowStoredTables());
    TVanCommandProcessor& p = c.EntryCommands();
    EXPECT_EQ(p.Translate({vkLetter('Q'), kmCtrl}), ccAwaitSecondKey);
    // A second editor of the window finishes the sequence: it is the same processor.
    EXPECT_EQ(c.EntryCommands().Translate({vkLetter('D'), kmNone}), ccEnd);
    EXPECT_EQ(c.WriteTables(), MainWindowStoredTables());
    EXPECT_THROW(c.ReadTables({}), ETableStoreError);
    EXPECT_EQ(c.EntryCommands().TableCount(), 2);
}

TEST(Controller, ErrorReportGoesToTheHandlerOrTheErrorBox) {
    TVanController c;
    std::string boxed;
    TVanController::SetErrorBox([&](const std::string& m) { boxed = m; });
    int field = 0;
    c.ReportError(&field, 3, "Invalid date");
    EXPECT_EQ(boxed, "Invalid date");

    void* gotSender = nullptr;
    int gotCode = 0;
    std::string gotMessage;
    c.OnError = [&](void* sender, int code, const std::string& message) {
        gotSender = sender;
        gotCode = code;
        gotMessage = message;
    };
    boxed.clear();
    c.ReportError(&field, 7, "Value out of range");
    EXPECT_EQ(gotSender, &field);
    EXPECT_EQ(gotCode, 7);
    EXPECT_EQ(gotMessage, "Value out of range");
    EXPECT_TRUE(boxed.empty());
    TVanController::SetErrorBox(nullptr);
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
