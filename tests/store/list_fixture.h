/*
 * Lets a test state a list's contents as strings and compare the outcome in the same form. Fill
 * expects a newly made list, whose single empty paragraph becomes the last one. After an
 * operation, ParaTexts and ListIsConsistent each walk the nodes through ForEachPara, the first for
 * the content and the second for the bookkeeping. A TRecordingView passed to an operation logs its
 * notifications in order, and Fill passes no view, so the log starts with the test's own
 * operations.
 */
#pragma once

// Helpers for tests of the paragraph list: building a list from strings, reading it back, and
// checking its totals and cache against a walk of the nodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/para_list.h"
#include "store/undo_buffer.h"

namespace vantel::testing {

// The paragraphs' texts, first to last.
inline std::vector<std::string> ParaTexts(const TParaList& List) {
    std::vector<std::string> Out;
    List.ForEachPara([&](const TParaNode& N) { Out.emplace_back(N.GetText(), N.TextLen); });
    return Out;
}

// A list holding exactly these paragraphs, unmodified and with an empty undo history.
inline void Fill(TParaList& List, const std::vector<std::string>& Paras) {
    // AppendPara puts its text before the empty last paragraph, so the final string is left for
    // InsertChars: {"a", "b"} gives "a", "" here and "a", "b" below. Writing I + 1 < size() keeps
    // an empty vector from wrapping the unsigned size.
    for (std::size_t I = 0; I + 1 < Paras.size(); ++I) {
        EXPECT_EQ(
            List.AppendPara(Paras[I].data(), static_cast<std::uint16_t>(Paras[I].size()), false),
            0);
    }
    if (!Paras.empty() && !Paras.back().empty()) {
        EXPECT_EQ(List.InsertChars(nullptr, List.ParaCount, 1, Paras.back().data(),
                                   static_cast<std::uint16_t>(Paras.back().size())),
                  0);
    }
    // The InsertChars above marks the list modified and records an undo step; both are reset so
    // that tests can count from zero.
    List.Modified = false;
    List.UndoBuffer->Clear();
}

// Totals and cache against a walk of the list; the line table of every node against its text.
inline ::testing::AssertionResult ListIsConsistent(const TParaList& List) {
    std::int32_t Paras = 0, Lines = 0, Bytes = 0;
    bool CacheSeen = false;
    std::string Error;
    List.ForEachPara([&](const TParaNode& Node) {
        const TParaNode* N = &Node;
        ++Paras;
        // Keeps the first error; later nodes are only counted.
        if (!Error.empty())
            return;
        if (N->TextLen > N->TextCap())
            Error = "text of paragraph " + std::to_string(Paras);
        else if (N->LineCount > N->LineCap())
            Error = "line table capacity of paragraph " + std::to_string(Paras);
        else if (N == List.CurNode) {
            CacheSeen = true;
            if (List.CurPara != Paras)
                Error = "CurPara " + std::to_string(List.CurPara) + ", node is " +
                        std::to_string(Paras);
            else if (List.CurLineInPara < 1 || List.CurLineInPara > N->LineCount)
                Error = "CurLineInPara " + std::to_string(List.CurLineInPara);
            else if (List.CurLine != Lines + List.CurLineInPara)
                Error = "CurLine " + std::to_string(List.CurLine) + ", true line " +
                        std::to_string(Lines + List.CurLineInPara);
        }
        if (N->LineStarts(1) != 0)
            Error = "first line start";
        // Starts are offsets from 0, strictly rising and inside the text, so a wrapped line holds
        // at least one character. An empty paragraph has one line and skips the loop.
        for (int I = 2; I <= N->LineCount; ++I)
            if (N->LineStarts(I) <= N->LineStarts(I - 1) || N->LineStarts(I) >= N->TextLen)
                Error = "line table of paragraph " + std::to_string(Paras);
        // Added after the cache check, which needs the number of lines before this paragraph.
        Lines += N->LineCount;
        Bytes += N->TextLen;
    });
    if (!Error.empty())
        return ::testing::AssertionFailure() << Error;
    // Two bytes for each line end between paragraphs: "ab", "", "cde" makes 5 + 2 * 2 = 9.
    Bytes += 2 * (Paras - 1);
    if (Paras != List.ParaCount)
        return ::testing::AssertionFailure() << "ParaCount " << List.ParaCount << " walk " << Paras;
    if (Lines != List.LineCount)
        return ::testing::AssertionFailure() << "LineCount " << List.LineCount << " walk " << Lines;
    if (Bytes != List.ByteCount)
        return ::testing::AssertionFailure() << "ByteCount " << List.ByteCount << " walk " << Bytes;
    if (!CacheSeen)
        return ::testing::AssertionFailure() << "CurNode is not in the list";
    if (!List.ChunksAreConsistent())
        return ::testing::AssertionFailure() << "a chunk's counts or the cache's chunk";
    return ::testing::AssertionSuccess();
}

// A view that records what the store tells it.
struct TRecordingView : TParaView {
    struct TCall {
        std::string What;
        std::int32_t Para;
        // Count holds the indent for a split, and 0 for a join or a deleted paragraph.
        std::int16_t Pos, Count;
        bool operator==(const TCall&) const = default;
    };
    std::vector<TCall> Calls;
    int Busy = 0, BusyBegun = 0, Recalcs = 0;

    void ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override {
        Calls.push_back({"inserted", Para, Pos, Count});
    }
    void ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override {
        Calls.push_back({"deleted", Para, Pos, Count});
    }
    void ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) override {
        Calls.push_back({"split", Para, Pos, Indent});
    }
    void ViewsParaDeleted(std::int32_t Para) override {
        Calls.push_back({"paradeleted", Para, 0, 0});
    }
    void ViewsParasJoined(std::int32_t Para, std::int16_t Pos) override {
        Calls.push_back({"joined", Para, Pos, 0});
    }
    // Counted apart from Calls, so exact comparisons of Calls do not depend on it.
    void ViewsRecalcPositions() override { ++Recalcs; }
    void BeginBusy() override {
        ++Busy;
        ++BusyBegun;
    }
    void EndBusy() override { --Busy; }
};

} // namespace vantel::testing
