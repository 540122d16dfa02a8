#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "store/block_pool.h"
#include "store/para_anchor.h"
#include "store/para_node.h"
#include "store/para_text.h"
#include "store/para_view.h"
#include "store/store_result.h"
#include "store/text_measure.h"

namespace vantel {

class TUndoBuffer;

// A line number that stands for "to the end of the text" (LastChangedLine after a change that
// moved the lines below it).
inline constexpr std::int32_t kToTheEnd = 2147483647;

// The name of a node in the list: a 32-bit reference into the store's block pool, or, where the
// pool is bypassed, the pointer.
#if VANTEL_POOL_BYPASS
using TNodeRef = TParaNode*;
#else
using TNodeRef = std::uint32_t;
#endif

// The text of one document: the sequence of its paragraphs with running totals, size limits, a
// current-paragraph cache and the wrapped display lines of every paragraph. Shared by every view
// of the document; owns its nodes and its undo buffer.
//
// The paragraphs are held in chunks of at most ChunkSize node references, each with the sum of
// its nodes' display lines, so that a paragraph or a line far from the cache is found by
// stepping over whole chunks, and a node costs the list 4 bytes.
//
// The fields are public so that the views can read them; they change only through the
// operations, which keep the invariants:
//   ParaCount = the nodes of all chunks (never below 1); LineCount = sum of the nodes'
//   LineCount; ByteCount = sum of TextLen + 2 x (ParaCount - 1); CurLine is the true display
//   line of line CurLineInPara of CurNode, whose number is CurPara.
class TParaList {
public:
    static constexpr std::size_t ChunkSize = 1024;

    TParaView* Editor = nullptr; // one view of the ring; null: no view is told of anything
    // The current-paragraph cache: lookups move it, so const functions change it too.
    mutable TParaNode* CurNode = nullptr;
    mutable std::int32_t CurPara = 1;
    mutable std::int32_t CurLine = 1;
    mutable std::int16_t CurLineInPara = 1;
    std::int32_t ParaCount = 0;
    std::int32_t ByteCount = 0;
    std::int32_t LineCount = 1;
    std::int32_t ParaLimit = 2147483647;
    std::int32_t ByteLimit = 2147483647;
    std::int16_t ParaLengthLimit = 32767;
    bool WordWrap = false;
    std::int16_t WrapColumn = 80;
    std::uint8_t TabSize = 8;
    // How wrapping counts cells; null: a byte is a cell. Not owned.
    const TTextMeasure* Measure = nullptr;
    bool Modified = false;
    bool NotifyViews = true;
    std::array<TParaPos, 10> Markers{};
    std::unique_ptr<TUndoBuffer> UndoBuffer;
    bool UndoSuspended = false;
    std::int32_t FirstChangedLine = 0;
    std::int32_t LastChangedLine = 0; // kToTheEnd: to the end of the text

    // A list holding one empty paragraph, with an undo buffer of UndoSize bytes.
    TParaList(TParaView* View, std::uint32_t UndoSize, bool Wrap);
    // Destroys the undo buffer first (it releases the nodes its records own), then every node,
    // all at once with their pool.
    ~TParaList();
    TParaList(const TParaList&) = delete;
    TParaList& operator=(const TParaList&) = delete;

    // ---- Paragraphs and characters ----

    // The node of paragraph Para, or null outside 1..ParaCount (then the cache is untouched).
    TParaNode* GetParaNode(std::int32_t Para) const;
    // TextLen of paragraph Para, 0 when there is no such paragraph.
    std::uint16_t GetParaLength(std::int32_t Para) const;
    // 0, 265, 267 or 268 for growing paragraph Para (0: none grows) by NewBytes characters and
    // adding NewParas paragraphs (callers count 2 bytes for each new paragraph's line end).
    [[nodiscard]] std::uint16_t CheckLimits(std::int32_t Para, std::uint16_t NewParas,
                                            std::uint16_t NewBytes) const;

    // The changing operations take the view that makes the change. Para must exist.
    [[nodiscard]] std::uint16_t InsertChars(TParaView* Originator, std::int32_t Para,
                                            std::int16_t Pos, const char* S, std::uint16_t Len);
    void DeleteChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                     std::uint16_t Count);
    // Does not check the limits.
    [[nodiscard]] std::uint16_t ReplaceChars(TParaView* Originator, std::int32_t Para,
                                             std::int16_t Pos, std::uint16_t OldLen, const char* S,
                                             std::uint16_t NewLen);
    // Loading: a paragraph holding S goes before the last paragraph. Records nothing, tells no
    // view, leaves Modified alone; the caller has checked the limits. Raises EOutOfMemory.
    [[nodiscard]] std::uint16_t AppendPara(const char* S, std::uint16_t Len, bool Trim);
    // Loading many: the paragraphs go in, in order, each as AppendPara puts it, each checked
    // first as CheckLimits(0, 1, Len + 2) checks it, up to the first one a limit refuses.
    // Answers how many went in, and in Code 0 or the refusal's code. Raises EOutOfMemory
    // (those before stay in). The chunk, the totals and the cache are brought up to date once
    // per batch, not once per paragraph. A paragraph longer than MaxLen ends the batch before
    // it, Code 0, for the caller to cut it.
    std::size_t AppendParas(const TParaText* Paras, std::size_t Count, bool Trim,
                            std::uint16_t& Code, std::uint16_t MaxLen = 65535);

    // Loading in the background: another list, filled by another thread from a pool of its
    // own, hands its paragraphs over in pieces. SpliceBeforeLast moves every paragraph of
    // Source but its last (a loading list's empty last one) to before this list's last
    // paragraph, without recording or telling anything; Source keeps only its last one. The
    // moved nodes stay in Source's pool, so while that pool may still be filled this list
    // must be Loading: read-only for every view, and a re-wrap (which moves nodes) waits until
    // Loading ends. AdoptPool then takes Source's pool in with this list's own, after which
    // Source may only be destroyed. A splice that cannot get its memory raises std::bad_alloc
    // with both lists as they were.
    void SpliceBeforeLast(TParaList& Source);
    void AdoptPool(TParaList& Source);
    // Destroys every paragraph but the last, wherever its node lives, without recording or
    // telling anything: for a list of paragraphs that were read and are not wanted (a load
    // stopped early), whose nodes would otherwise stay in their pool until it goes.
    void DropAllButLast();
    bool Loading() const { return FLoading; }
    // Ending it runs the re-wrap a change of the settings asked for meanwhile.
    void SetLoading(bool Value);

    void SetParaLimit(std::int32_t Value) { ParaLimit = Value; }
    void SetByteLimit(std::int32_t Value) { ByteLimit = Value; }
    void SetParaLengthLimit(std::int16_t Value) { ParaLengthLimit = Value; }

    // The node of paragraph Para (1..ParaCount, not checked) without touching the cache, for
    // readers that walk the whole text: visiting the paragraphs in order costs a step each.
    const TParaNode* NodeAt(std::int32_t Para) const;
    // Calls F(const TParaNode&) for every paragraph, first to last.
    template <class F> void ForEachPara(F&& Visit) const {
        for (const TParaChunk& C : FChunks)
            for (TNodeRef R : C.Nodes)
                Visit(*ToNode(R));
    }
    // True when Node is one of the list's nodes (a linear search: for checks).
    bool Contains(const TParaNode* Node) const;
    // True when every chunk's line sum and the cache's place in the chunks are right (for
    // checks: it walks the whole list).
    bool ChunksAreConsistent() const;

    // ---- Display lines ----

    // WrapColumn with word wrap on, 32767 (no wrapping) with it off.
    std::int16_t EffectiveWrapColumn() const { return WordWrap ? WrapColumn : 32767; }
    // The node holding display line Line (1..LineCount, not checked) and that line's characters.
    TParaNode* GetLine(std::int32_t Line, const char*& S, std::uint16_t& Len) const;
    std::uint16_t GetLineLength(std::int32_t Line) const;
    std::uint16_t GetLineWidth(std::int32_t Line) const;
    // The paragraph of display line Line; LineStart is the offset of the line's first character
    // in it, so character Col of the line is position LineStart + Col.
    std::int32_t LineToPara(std::int32_t Line, std::uint16_t& LineStart) const;
    // The display line holding position Pos of paragraph Para (clamped to 1..ParaCount); Col is
    // Pos counted from that line's start.
    std::int32_t ParaToLine(std::int32_t Para, std::int16_t Pos, std::int16_t& Col) const;
    // Display columns of the first Len characters of S, tabs expanded.
    std::uint16_t TextWidth(const char* S, std::uint16_t Len) const;
    // The display column where position Pos of the line S (Len characters) starts, and back.
    // Positions and columns may lie after the end of the characters.
    std::int16_t PosToColumn(const char* S, std::uint16_t Len, std::int16_t Pos) const;
    std::int16_t ColumnToPos(const char* S, std::uint16_t Len, std::int16_t Column) const;

    // Wraps every paragraph again (with the busy cursor of the Editor for a large text).
    void RewrapAll();
    void SetWordWrap(bool Value);
    // Another way of counting cells: the text is wrapped again when word wrap is on.
    void SetMeasure(const TTextMeasure* Value);
    // The same as an edit of the text: recorded for undo (inside a group, one step with the
    // rewriting of the bytes that goes with it) and marking the text modified.
    void ChangeMeasure(const TTextMeasure* Value);
    void SetWrapColumn(std::int16_t Value);
    // A tab size of 0 is refused (it would divide by zero); the size stays as it was.
    void SetTabSize(std::uint8_t Value);
    // Asks every view of the text to recompute its positions.
    void NotifyRewrap();

    // ---- Anchors (list_anchors.cpp) ----

    // While it lives, the list's lookups start from Anchor, where the list could keep that up to
    // date, and leave it where they ended; then the cache goes back to where it was, so that the
    // other callers find it as they left it. An anchor held by an outer scope is left to it.
    class TAnchorScope {
    public:
        TAnchorScope(const TParaList& List, TParaAnchor& Anchor);
        ~TAnchorScope();
        TAnchorScope(const TAnchorScope&) = delete;
        TAnchorScope& operator=(const TAnchorScope&) = delete;

    private:
        const TParaList* FList; // null: an outer scope holds the anchor
        TParaAnchor& FAnchor;
        TParaAnchor FSaved;
    };
    // Brings Anchor up to date with the changes since it was taken; false when it cannot be
    // (then a scope does not use it).
    bool CatchUp(TParaAnchor& Anchor) const;

    // Thin pass-throughs to the undo buffer, defined beside the character operations that call
    // them (para_list.cpp): unless UndoSuspended, push a record with the Modified state before
    // the change. True when the change is now in the history.
    bool RecordEdit(std::uint8_t Kind, std::int32_t Para, std::int16_t Pos, const void* Data,
                    std::uint16_t Len);
    bool RecordReplace(std::int32_t Para, std::int16_t Pos, const char* Old, std::uint16_t OldLen,
                       const char* New, std::uint16_t NewLen);

    // clang-format off
    // ---- Paragraph operations, bookmarks, notifications and undo: see para_ops.cpp, markers.cpp, para_undo.cpp ----
    // clang-format on

    // Paragraph structure (para_ops.cpp). Paragraph numbers must exist unless said otherwise.
    // A new paragraph holding S becomes paragraph Para (InsertParaBefore, which checks the
    // limits) or Para + 1 (InsertParaAfter, whose caller checks them); 0 and nothing done when
    // Para does not exist. Raise EOutOfMemory when the node cannot be made.
    [[nodiscard]] std::uint16_t InsertParaBefore(TParaView* Originator, std::int32_t Para,
                                                 const char* S, std::uint16_t Len);
    [[nodiscard]] std::uint16_t InsertParaAfter(TParaView* Originator, std::int32_t Para,
                                                const char* S, std::uint16_t Len);
    // Puts a node that is out of the list (new, or back from an undo record) in as paragraph
    // Para (Para may be ParaCount + 1) or Para + 1, wrapped with the settings of now. The list
    // owns it from then on.
    // Re-wrapping may move the node: Node names its place afterwards.
    void InsertNodeAt(TParaView* Originator, std::int32_t Para, TParaNode*& Node);
    void InsertNodeAfter(TParaView* Originator, std::int32_t Para, TParaNode*& Node);
    // Removes paragraph Para (never the only one); its node goes to the undo record that
    // remembers it, or is destroyed when none does.
    void DeletePara(TParaView* Originator, std::int32_t Para);
    // Breaks paragraph Para before Pos. Indent comes in as the display width of the indent for
    // the new paragraph and goes out as the number of characters inserted for it, tabs of
    // IndentTabSize columns (0: blanks only) and blanks; TrimBlanks drops the blanks that would
    // end paragraph Para.
    [[nodiscard]] std::uint16_t SplitPara(TParaView* Originator, std::int32_t Para,
                                          std::int16_t Pos, std::uint8_t IndentTabSize,
                                          std::int16_t& Indent, bool TrimBlanks);
    // Appends paragraph Para + 1 to paragraph Para at Pos (after the end: padded with blanks).
    // 266 when the joined paragraph would break a limit; 0 and nothing done on the last one.
    [[nodiscard]] std::uint16_t JoinParas(TParaView* Originator, std::int32_t Para,
                                          std::int16_t Pos);
    // Deletes from (Para1, Pos1) up to, not including, (Para2, Pos2). 266, and nothing changed,
    // when what stays of the two paragraphs would not fit in one.
    [[nodiscard]] std::uint16_t DeleteRange(TParaView* Originator, std::int32_t Para1,
                                            std::int16_t Pos1, std::int32_t Para2,
                                            std::int16_t Pos2);
    // Inserts a NUL-terminated text whose lines end at LF (CR and LF at a line's end are not
    // stored); Para and Pos come out just after the inserted text.
    [[nodiscard]] std::uint16_t InsertText(TParaView* Originator, std::int32_t& Para,
                                           std::int16_t& Pos, const char* S);
    // What DeleteRange and InsertText would take in the undo buffer, in bytes (upper bounds): a
    // change costing more than the buffer's Size cannot be undone.
    std::int64_t DeleteRangeUndoCost(std::int32_t Para1, std::int16_t Pos1, std::int32_t Para2,
                                     std::int16_t Pos2) const;
    std::int64_t InsertTextUndoCost(std::int32_t Para, std::int16_t Pos, const char* S) const;

    // Bookmarks and change notification (markers.cpp). Index above 9 is ignored; (0, 0) clears.
    void SetMarker(std::uint8_t Index, std::int32_t Para, std::int16_t Pos);
    void SetMarkerAtLine(std::uint8_t Index, std::int32_t Line, std::int16_t Col);

    // Each adjusts the bookmarks by its rule and then calls the ring operation of the same
    // change on Originator (the view that made it), when there is one; nothing while !NotifyViews.
    void NotifyCharsInserted(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                             std::int16_t Count);
    void NotifyCharsDeleted(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                            std::int16_t Count);
    void NotifyParaSplit(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                         std::int16_t Indent);
    void NotifyParaDeleted(TParaView* Originator, std::int32_t Para);
    void NotifyParasJoined(TParaView* Originator, std::int32_t Para, std::int16_t Pos);

    // How a stored position follows a change. Bookmarks vanish with what they marked
    // (ClearMark...); a view's positions move to the place of a deletion (AdjustPos...Deleted).
    static void AdjustPosCharsInserted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                       std::int16_t Count);
    static void AdjustPosParaSplit(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                   std::int16_t Indent);
    static void AdjustPosParasJoined(TParaPos& P, std::int32_t Para, std::int16_t Pos);
    static void ClearMarkCharsDeleted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                      std::int16_t Count);
    static void ClearMarkParaDeleted(TParaPos& P, std::int32_t Para);
    static void AdjustPosCharsDeleted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                      std::int16_t Count);
    // Clamps to ParaCount, so it belongs to the list.
    void AdjustPosParaDeleted(TParaPos& P, std::int32_t Para) const;

    // Undo and redo (para_undo.cpp). Undo undoes the newest user action and leaves (Para, Pos)
    // at its first record, where the caret goes; Redo redoes the oldest undone action and
    // leaves them at the end of the redone change. Each does nothing when there is nothing to
    // replay.
    void Undo(TParaView* Originator, std::int32_t& Para, std::int16_t& Pos);
    void Redo(TParaView* Originator, std::int32_t& Para, std::int16_t& Pos);
    // A new, empty buffer of Size bytes (or less, when that much cannot be had).
    void SetUndoBufferSize(std::uint32_t Size);
    // After a save: undoing any earlier change marks the text modified again.
    void MarkAllModified();

private:
    struct TParaChunk {
        std::vector<TNodeRef> Nodes;
        std::int32_t Lines = 0; // the sum of the nodes' LineCount
    };
    static TParaNode* ToNode(TNodeRef R) {
#if VANTEL_POOL_BYPASS
        return R;
#else
        return static_cast<TParaNode*>(TBlockPool::FromRef(R));
#endif
    }
    static TNodeRef ToRef(TParaNode* Node) {
#if VANTEL_POOL_BYPASS
        return Node;
#else
        return TBlockPool::ToRef(Node);
#endif
    }

    // The cache of the current paragraph: CurNode is slot FCurSlot of chunk FCurChunk, whose
    // first paragraph is FCurChunkPara and whose first line is FCurChunkLine.
    void SetCurrent(std::size_t Chunk, std::size_t Slot, std::int32_t ChunkPara,
                    std::int32_t ChunkLine, std::int32_t Line, std::int16_t LineInPara) const;
    // Moves the cache to the chunk holding paragraph Para (1..ParaCount), slot not set: by
    // steps from the cache's chunk when that is near, else through the index.
    void SeekChunkOfPara(std::int32_t Para) const;
    // Moves the cache to the chunk holding display line Line (1..LineCount), slot not set.
    void SeekChunkOfLine(std::int32_t Line) const;
    // The index of the chunks: two Fenwick trees over their paragraph and line counts, so that
    // the chunk of a paragraph or a line far from the cache is found in logarithmic time. Kept
    // up to date by every change of a count; rebuilt lazily after chunks split or merge (a load
    // splits thousands of times and looks up nothing).
    void SeekByIndex(bool ByLine, std::int32_t Target) const;
    void IndexAdd(std::size_t Chunk, std::int32_t Paras, std::int32_t Lines) {
        if (FIndexValid)
            for (std::size_t I = Chunk + 1; I <= FIndexParas.size(); I += I & (~I + 1)) {
                FIndexParas[I - 1] += Paras;
                FIndexLines[I - 1] += Lines;
            }
    }
    void RebuildIndex() const;
    // What changed the shape of the chunks, kept for bringing anchors up to date. At Slot of
    // Chunk: the display lines of a node grew by Lines (Lines); Paras nodes of Lines lines in
    // all came in (Insert) or went (Remove). Chunk split before Slot into itself and a new
    // next chunk, Lines being the lines left in the first (Split); the next chunk appended to
    // Chunk, which held Slot nodes of Lines lines before (Merge); Chunk, emptied, went
    // (EraseChunk); whatever stood from Slot of Chunk to the end is not where it was (Tail).
    enum class TShapeKind : std::uint8_t { Lines, Insert, Remove, Split, Merge, EraseChunk, Tail };
    struct TShapeChange {
        TShapeKind Kind = TShapeKind::Lines;
        std::size_t Chunk = 0;
        std::size_t Slot = 0;
        std::int32_t Paras = 0;
        std::int32_t Lines = 0;
    };
    static constexpr std::uint64_t ShapeLogSize = 32;
    void LogShape(TShapeKind Kind, std::size_t Chunk, std::size_t Slot, std::int32_t Lines,
                  std::int32_t Paras = 1) {
        ++FShapeChanges;
        // A change from a Tail on (a load appending) needs no record of its own while no anchor
        // was taken since: every anchor either meets the Tail or lies before all of it.
        if (const TShapeChange& T = FShapeLog[FEpoch % ShapeLogSize];
            FEpoch != FHardEpoch && FAnchorTaken < FEpoch && T.Kind == TShapeKind::Tail &&
            (Chunk > T.Chunk || (Chunk == T.Chunk && Slot >= T.Slot)))
            return;
        ++FEpoch;
        FShapeLog[FEpoch % ShapeLogSize] = {Kind, Chunk, Slot, Paras, Lines};
    }
    // The chunks were counted anew: no anchor taken before is used again.
    void ForgetAnchors() {
        ++FShapeChanges;
        FHardEpoch = ++FEpoch;
    }
    static std::uint64_t NewEpochBase();
    TParaAnchor TakeAnchor() const;
    // The cache on the first paragraph.
    void ResetCurrent();
    // After the current node changed its place or its line count: its slot names it again, and
    // its chunk's line sum and the list's line total follow.
    void UpdateCurrent(TParaNode* Node, std::int32_t OldLines);
    // Puts Node in as paragraph Para (1..ParaCount + 1) and leaves the cache on it; no totals
    // but ParaCount and the chunk's lines.
    void InsertSlot(std::int32_t Para, TParaNode* Node);
    // Takes paragraph Para out (the cache must be on it); the cache goes to its first paragraph.
    TParaNode* RemoveSlot();
    // Around a change of the current node: puts it back in its slot and brings the totals in
    // line with it on every way out.
    struct TChangeGuard {
        TParaList& List;
        TParaNode*& Node;
        std::int32_t OldLen;
        std::int32_t OldLines;
        int Exceptions;
        TChangeGuard(TParaList& L, TParaNode*& N, std::int32_t Len, std::int32_t Lines)
            : List(L), Node(N), OldLen(Len), OldLines(Lines),
              Exceptions(std::uncaught_exceptions()) {}
        ~TChangeGuard();
    };

    // Where the nodes of the list and of its undo records live.
    std::unique_ptr<TBlockPool> FPool = std::make_unique<TBlockPool>();
    // The pools of lists whose nodes were spliced in.
    std::vector<std::unique_ptr<TBlockPool>> FAdoptedPools;
    bool FLoading = false;
    bool FRewrapPending = false;
    std::vector<TParaChunk> FChunks;
    mutable std::size_t FCurChunk = 0;
    mutable std::size_t FCurSlot = 0;
    mutable std::int32_t FCurChunkPara = 1;
    mutable std::int32_t FCurChunkLine = 1;
    // Fenwick trees over the chunks, entry I for chunk I; built by lookups, so mutable.
    mutable std::vector<std::int32_t> FIndexParas;
    mutable std::vector<std::int32_t> FIndexLines;
    mutable bool FIndexValid = false;
    // The changes of shape, the last ShapeLogSize of them, numbered by FEpoch; anchors taken
    // before FHardEpoch are not used.
    std::array<TShapeChange, ShapeLogSize> FShapeLog{};
    std::uint64_t FEpoch = NewEpochBase();
    std::uint64_t FHardEpoch = FEpoch;
    mutable std::uint64_t FAnchorTaken = 0; // the last epoch an anchor was taken or caught up at
    // Every change of shape, also one folded into a Tail (NodeAt's start asks it); from the
    // list's own base, so that a list at the address of an earlier one is not taken for it.
    std::uint64_t FShapeChanges = FEpoch;

    // Links a new node, wrapped with the settings of now, as paragraph Para.
    void LinkNewNode(TParaView* Originator, std::int32_t Para, TParaNodePtr Node);
    // The totals and the views after Node became paragraph Para.
    void LinkedNode(TParaView* Originator, std::int32_t Para, TParaNode* Node);
    void DropHistoryAfterFailedReplay(TParaNode* Node) noexcept;

public:
    // ---- end of the paragraph operations section ----
};

} // namespace vantel
