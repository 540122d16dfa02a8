// Randomised model test of the text store: random sequences of every changing operation, with
// undo and redo mixed in, against a plain vector of strings. After every step the text, the
// totals and the cache must match; at the end, undoing everything the history holds must come
// back to a text the model has seen (the start itself when the history is large enough), and
// redoing everything to the final text. Run under AddressSanitizer it also proves that removed
// nodes are owned exactly once.

#include "list_fixture.h"

#include <algorithm>
#include <random>
#include <sstream>

using namespace vantel;
using namespace vantel::testing;

namespace {

using Texts = std::vector<std::string>;

// Only space and tab count as blank; ModelSplit uses this to trim the end of the paragraph it
// cuts.
bool Blank(char C) {
    return C == ' ' || C == '\t';
}

// ---- The model: what each operation does to a list of strings ----

struct TLimits {
    // The largest int stands for no limit. ModelCheck tests for this very value before granting
    // the one extra paragraph.
    int Paras = 2147483647;
    int Bytes = 2147483647;
    // 32767 is the largest int16_t, the type the constructor casts this to for ParaLengthLimit.
    int ParaLen = 32767;
};

// Each line end between two paragraphs counts as two bytes, and the last paragraph has none:
// {"ab", "c"} gives 3 + 2 = 5. The list must not be empty, or the result would be -2.
int ModelBytes(const Texts& T) {
    int N = 2 * (int(T.size()) - 1);
    for (const std::string& P : T)
        N += int(P.size());
    return N;
}

// The limit check: 0, 265, 267 or 268.
int ModelCheck(const Texts& T, const TLimits& L, int Para, int NewParas, int NewBytes) {
    // Para 0 means that no existing paragraph grows, so only the totals are checked. The order of
    // the tests matters to callers: an insertion that breaks both the byte and the length limit
    // reports 267, not 268.
    if (NewParas != 0 || Para > L.Paras) {
        long long Allowed = L.Paras;
        // An empty last paragraph is not counted against the limit. With Paras = 5 and five
        // paragraphs, one more is allowed if the last is empty (6 > 6 is false) and refused with
        // 265 if it holds text (6 > 5).
        if (!(Para > L.Paras || !T.back().empty()) && L.Paras != 2147483647)
            Allowed = L.Paras + 1LL;
        if (int(T.size()) + NewParas > Allowed)
            return 265;
    }
    if (ModelBytes(T) + NewBytes > L.Bytes)
        return 267;
    // Growth is checked, not the present length, and only when no paragraph is added. The range
    // test on Para keeps the index inside the list.
    if (Para != 0 && NewParas == 0 && Para <= int(T.size()) &&
        int(T[Para - 1].size()) + NewBytes > L.ParaLen)
        return 268;
    return 0;
}

// The blanks an insertion at Pos beyond the end pads the paragraph with: new bytes too.
int PadAt(const Texts& T, int Para, int Pos) {
    // For "abc" and Pos 6 this is 6 - 1 - 3 = 2 blanks; at Pos 4, right after the text, it is 0.
    return std::max(0, Pos - 1 - int(T[Para - 1].size()));
}

// Applies the insertion without checking limits, so callers ask ModelCheck first, with PadAt
// included in the byte count. Pos is 1-based and must be at least 1.
void ModelInsert(Texts& T, int Para, int Pos, const std::string& S) {
    std::string& P = T[Para - 1];
    // The padding has to come first: std::string::insert throws when the index lies beyond the
    // end.
    if (std::size_t(Pos - 1) > P.size())
        P.resize(Pos - 1, ' ');
    P.insert(Pos - 1, S);
}

void ModelDelete(Texts& T, int Para, int Pos, int Count) {
    std::string& P = T[Para - 1];
    // A start beyond the last character deletes nothing and adds no padding. A Count that runs
    // past the end needs no test, because erase stops at the end of the string.
    if (std::size_t(Pos) > P.size() || Count <= 0)
        return;
    P.erase(Pos - 1, Count);
}

// Returns what the store should hand back as the indent: the value passed in when the split is at
// the start, otherwise the number of characters really inserted, or 0 if none were.
int ModelSplit(Texts& T, const TLimits& L, int Para, int Pos, int TabSize, int Indent, bool Trim) {
    std::string& P = T[Para - 1];
    const int Len = int(P.size());
    // Clamping makes a split in the blank area one at the end, without padding. An empty paragraph
    // therefore ends up at Pos 1 and takes the next branch, whatever position was given.
    if (Pos - 1 > Len)
        Pos = Len + 1;
    if (Pos == 1) {
        T.insert(T.begin() + (Para - 1), std::string());
        return Indent;
    }
    // Both halves are copied out before the list grows, since T.insert may move the strings and
    // leave P dangling.
    std::string Tail = P.substr(Pos - 1), Head = P.substr(0, Pos - 1);
    // Blanks before the cut go only if text follows the cut; a split at the very end keeps them.
    if (Trim && Pos <= Len)
        while (!Head.empty() && Blank(Head.back()))
            Head.pop_back();
    // Indent 10 with TabSize 4 becomes 2 tabs and 2 blanks, so 4 characters are inserted and
    // returned. TabSize 0 means blanks only, and also avoids dividing by zero.
    int Tabs = TabSize ? Indent / TabSize : 0, Blanks = TabSize ? Indent % TabSize : Indent;
    P = Head;
    T.insert(T.begin() + Para, Tail);
    if (Indent == 0 || ModelCheck(T, L, Para + 1, 0, Tabs + Blanks) != 0)
        return 0; // an indent the new paragraph cannot take is not inserted
    T[Para].insert(0, std::string(Tabs, '\t') + std::string(Blanks, ' '));
    return Tabs + Blanks;
}

// Puts the next paragraph's text into this one at Pos and removes the next. Returns 266 with
// nothing changed if the result would break a limit, and 0 with nothing changed if no paragraph
// follows.
int ModelJoin(Texts& T, const TLimits& L, int Para, int Pos) {
    if (Para >= int(T.size()))
        return 0;
    std::string& P = T[Para - 1];
    // Joining from the start of an empty paragraph just removes it. This comes before the limit
    // checks because the text that stays does not grow.
    if (Pos <= 1 && P.empty()) {
        T.erase(T.begin() + (Para - 1));
        return 0;
    }
    // A join drops a line end: only padding blanks (never before an empty paragraph) are new.
    const int Pad = T[Para].empty() ? 0 : std::max(0, Pos - 1 - int(P.size()));
    // The line end that goes frees two bytes, so the total grows only when more than two blanks
    // are padded: Pad 5 adds 3 bytes net.
    if (int(P.size()) + Pad + int(T[Para].size()) > L.ParaLen ||
        (Pad > 2 && ModelBytes(T) + Pad - 2 > L.Bytes))
        return 266;
    if (!T[Para].empty()) { // an empty paragraph joins without padding
        if (std::size_t(Pos - 1) > P.size())
            P.resize(Pos - 1, ' ');
        P.insert(Pos - 1, T[Para]);
    }
    T.erase(T.begin() + Para);
    return 0;
}

// Needs P1 < P2. The text from Pos1 in P1 up to, but not including, Pos2 in P2 goes, and what
// remains of the two paragraphs is joined.
int ModelDeleteRange(Texts& T, const TLimits& L, int P1, int Pos1, int P2, int Pos2) {
    // With both ends at column 1 whole paragraphs go: P1 to P2 - 1 are removed and P2 stays
    // untouched. Nothing is joined, so no length check is needed.
    if (Pos1 == 1 && Pos2 == 1) {
        T.erase(T.begin() + (P1 - 1), T.begin() + (P2 - 1));
        return 0;
    }
    std::string Head = T[P1 - 1].substr(0, std::min<std::size_t>(Pos1 - 1, T[P1 - 1].size()));
    const std::string& Last = T[P2 - 1];
    // A Pos2 in the blank area leaves no tail. The test is needed because substr throws when its
    // start is beyond the end.
    std::string Tail = std::size_t(Pos2 - 1) < Last.size() ? Last.substr(Pos2 - 1) : "";
    if (int(Head.size() + Tail.size()) > L.ParaLen)
        return 266; // the two remainders would not fit in one paragraph: nothing changes
    T[P1 - 1] = Head;
    T[P2 - 1] = Tail;
    // Removes the paragraphs strictly between, which puts the tail right after the head. For P1 =
    // 2 and P2 = 5 the indexes 2 and 3 go, that is paragraphs 3 and 4.
    T.erase(T.begin() + P1, T.begin() + (P2 - 1));
    // Joining right after the head needs no padding, and the length was checked above, so this
    // cannot be refused. With an empty head the join just drops that paragraph and the tail stays.
    return ModelJoin(T, L, P1, int(Head.size()) + 1);
}

// The multi-line insertion, line by line as the store builds it.
int ModelInsertText(Texts& T, const TLimits& L, int& Para, int& Pos, const std::string& Text) {
    // Para and Pos move along with the text and end up behind it. A refusal does not roll back:
    // lines already inserted stay, and Para and Pos tell how far it got. Inserting "a\nb" at Pos 3
    // of "xyzw" gives "xya" and "bzw", ending in the second paragraph at Pos 2.
    std::size_t At = 0;
    // Chunk is the length of the next line with its line end, Body the length without it. All
    // trailing CR and LF characters are stripped, so "ab\r\n" gives 4 and 2, while a CR in the
    // middle of a line stays part of the text.
    auto Line = [&](std::size_t& Chunk, std::size_t& Body) {
        const std::size_t Lf = Text.find('\n', At);
        Chunk = (Lf == std::string::npos ? Text.size() : Lf + 1) - At;
        Body = Chunk;
        while (Body > 0 && (Text[At + Body - 1] == '\r' || Text[At + Body - 1] == '\n'))
            --Body;
    };
    std::size_t Chunk, Body;
    Line(Chunk, Body);
    // Text without a line end is one plain insertion, checked as a whole, so it goes in completely
    // or not at all.
    if (Chunk == Text.size() && Body == Chunk) {
        if (const int Code = ModelCheck(T, L, Para, 0, int(Chunk) + PadAt(T, Para, Pos)))
            return Code;
        ModelInsert(T, Para, Pos, Text);
        Pos += int(Chunk);
        return 0;
    }
    int Code = 0;
    while (Code == 0 && At < Text.size()) {
        // A last piece that ends in a lone CR also counts as ending a line, since its Body is
        // shorter than its Chunk.
        const bool EndsLine = Body < Chunk;
        const std::string B = Text.substr(At, Body);
        // At column 1 a complete line becomes a paragraph of its own in front of the current one.
        // Every split below resets Pos to 1, so after the first line end all further complete
        // lines come this way.
        if (EndsLine && Pos == 1) {
            Code = ModelCheck(T, L, 0, 1, int(Body) + 2);
            // The check above was made with Para 0, which skips the length test, so the new
            // paragraph's own length is tested here.
            if (Code == 0 && int(Body) > L.ParaLen)
                Code = 268;
            if (Code == 0)
                T.insert(T.begin() + (Para - 1), B);
        } else {
            if (Body > 0) {
                Code = ModelCheck(T, L, Para, 0, int(Body) + PadAt(T, Para, Pos));
                if (Code == 0) {
                    ModelInsert(T, Para, Pos, B);
                    Pos += int(Body);
                }
            }
            // The line end is checked after the body went in. If it is refused, the body stays and
            // Pos is already behind it.
            if (Code == 0 && EndsLine)
                Code = ModelCheck(T, L, 0, 1, 2);
            // Trimming is on, so blanks at the end of the inserted line are dropped when old text
            // follows the cut.
            if (Code == 0 && EndsLine)
                ModelSplit(T, L, Para, Pos, 0, 0, true);
        }
        if (Code == 0 && EndsLine) {
            ++Para;
            Pos = 1;
        }
        // At moves only after success, and the next line is measured only while text remains.
        if (Code == 0) {
            At += Chunk;
            if (At < Text.size())
                Line(Chunk, Body);
        }
    }
    return Code;
}

// ---- The driver ----

class TModelRun {
public:
    // The same seed and settings repeat the same run, as all choices come from Rng_. Limits are
    // set after the list is filled, so a starting paragraph of up to 12 characters may already
    // exceed a length limit of 8; such a paragraph can only be refused growth.
    TModelRun(std::uint32_t Seed, std::uint16_t UndoSize, bool Wrap, bool Limited)
        : Rng_(Seed), List_(&View_, UndoSize, Wrap) {
        if (Wrap)
            List_.SetWrapColumn(static_cast<std::int16_t>(4 + Rng_() % 10));
        const int N = 1 + int(Rng_() % 6);
        for (int I = 0; I < N; ++I)
            Model_.push_back(RandomText(0, 12, false));
        Model_.push_back(""); // as a loaded file ends
        Fill(List_, Model_);
        History_.push_back(Model_);
        if (Limited) { // tight limits, so that operations are refused now and then
            Limits_.Paras = int(Model_.size()) + 2 + int(Rng_() % 10);
            Limits_.Bytes = ModelBytes(Model_) + 20 + int(Rng_() % 150);
            Limits_.ParaLen = 8 + int(Rng_() % 25);
            List_.SetParaLimit(Limits_.Paras);
            List_.SetByteLimit(Limits_.Bytes);
            List_.ParaLengthLimit = static_cast<std::int16_t>(Limits_.ParaLen);
        }
    }

    void Step(int I) {
        SCOPED_TRACE(::testing::Message() << "step " << I);
        // Operations that return early leave this text in place, so a failure is not blamed on the
        // step before.
        Last_ = "skipped";
        const auto R = static_cast<unsigned>(Rng_() % 100);
        // About 8 steps in 100 undo and 4 redo. With nothing to undo, a value below 8 falls
        // through to redo, and with nothing to redo either it becomes an edit.
        if (R < 8 && List_.UndoBuffer->UndoCount() > 0)
            DoUndo();
        else if (R < 12 && List_.UndoBuffer->RedoCount() > 0)
            DoRedo();
        else
            DoEdit();
        ASSERT_EQ(ParaTexts(List_), Model_) << Last_;
        ASSERT_TRUE(ListIsConsistent(List_)) << Last_;
        // Whatever the operation did, refused or not, it must have closed its group and switched
        // notifications and recording back on.
        ASSERT_FALSE(List_.UndoBuffer->InGroup());
        ASSERT_TRUE(List_.NotifyViews);
        ASSERT_FALSE(List_.UndoSuspended);
    }

    // Undo all the history holds, then redo all of it.
    void UnwindAndReplay(bool ExpectStart) {
        const Texts Final = History_.back(); // what is undone now is redone too
        std::size_t Seen = Cur_;
        while (List_.UndoBuffer->UndoCount() > 0) {
            std::int32_t Para;
            std::int16_t Pos;
            List_.Undo(&View_, Para, Pos);
            ASSERT_TRUE(ListIsConsistent(List_));
            // Every undo lands on an earlier text of this history.
            const Texts Now = ParaTexts(List_);
            // One undo may take back several recorded texts, since typing runs merge. The search
            // therefore goes back from the present text to the nearest match: from 5, landing on
            // text 2 leaves J = 3 and Seen = 2.
            std::size_t J = Seen;
            while (J > 0 && History_[J - 1] != Now)
                --J;
            ASSERT_GT(J, 0u) << "undo left a text the model never had";
            Seen = J - 1;
            ASSERT_LT(Para, List_.ParaCount + 2);
        }
        if (ExpectStart) {
            EXPECT_EQ(ParaTexts(List_), History_.front());
            EXPECT_FALSE(List_.Modified);
        }
        while (List_.UndoBuffer->RedoCount() > 0) {
            std::int32_t Para;
            std::int16_t Pos;
            List_.Redo(&View_, Para, Pos);
            ASSERT_TRUE(ListIsConsistent(List_));
        }
        EXPECT_EQ(ParaTexts(List_), Final);
        // If records are left to undo after the replay, the text differs from its unmodified state
        // and must say so.
        if (List_.UndoBuffer->UndoCount() > 0) {
            EXPECT_TRUE(List_.Modified);
        }
    }

    const TUndoBuffer& Buffer() const { return *List_.UndoBuffer; }

private:
    std::string RandomText(int Min, int Max, bool LineEnds) {
        // Blanks are frequent, 3 characters in 10, so that trimming and padding get exercised. The
        // "- 1" on sizeof keeps the terminating NUL out of the choice.
        static const char Plain[] = "abcxyz  \t-";
        static const char Mixed[] = "abcxyz  \t-\r\n\n\n";
        const int N = Min + int(Rng_() % (Max - Min + 1));
        std::string S;
        for (int I = 0; I < N; ++I)
            S += LineEnds ? Mixed[Rng_() % (sizeof Mixed - 1)] : Plain[Rng_() % (sizeof Plain - 1)];
        return S;
    }
    int Paras() const { return int(Model_.size()); }
    int RandomPara() { return 1 + int(Rng_() % Paras()); }
    int Len(int Para) const { return int(Model_[Para - 1].size()); }
    // A position in the paragraph, sometimes just past its end or in the blank area after it.
    int RandomPos(int Para) {
        // One time in ten the position lies behind the text. For a length of 3 that gives 4 to 7,
        // otherwise 1 to 4.
        const auto R = static_cast<unsigned>(Rng_() % 10);
        if (R == 0)
            return Len(Para) + 1 + int(Rng_() % 4);
        return 1 + int(Rng_() % (Len(Para) + 1));
    }

    void Changed() {
        // An edit that changed nothing and recorded nothing leaves the undone future in place.
        if (Model_ == History_[Cur_] && List_.UndoBuffer->RedoCount() > 0)
            return;
        // Cuts off the undone future as the store does. An edit that leaves the text the same but
        // was recorded also comes here, because it emptied the redo side.
        History_.resize(Cur_ + 1);
        History_.push_back(Model_);
        ++Cur_;
    }

    void DoUndo() {
        std::int32_t Para;
        std::int16_t Pos;
        List_.Undo(&View_, Para, Pos);
        Last_ = "undo";
        // The model takes over the store's text here, as it cannot know how far one undo reaches.
        // Step's comparison therefore proves nothing after an undo; the search through History_ is
        // the real check.
        Model_ = ParaTexts(List_);
        std::size_t J = Cur_;
        while (J > 0 && History_[J - 1] != Model_)
            --J;
        ASSERT_GT(J, 0u) << "undo left a text the model never had";
        Cur_ = J - 1;
    }

    void DoRedo() {
        std::int32_t Para;
        std::int16_t Pos;
        List_.Redo(&View_, Para, Pos);
        Last_ = "redo";
        Model_ = ParaTexts(List_);
        // Looks only at later texts and takes the nearest match, the mirror image of DoUndo.
        std::size_t J = Cur_ + 1;
        while (J < History_.size() && History_[J] != Model_)
            ++J;
        ASSERT_LT(J, History_.size()) << "redo left a text the model never had";
        Cur_ = J;
    }

    // Typing, Delete and Backspace runs: the cases the history merges.
    void Run(int Para) {
        int Pos = RandomPos(Para);
        const int Kind = int(Rng_() % 3), N = 1 + int(Rng_() % 6);
        Last_ = "run " + std::to_string(Kind) + " at " + std::to_string(Para) + "," +
                std::to_string(Pos);
        for (int I = 0; I < N; ++I) {
            if (Kind == 0) {
                const std::string C = RandomText(1, 1, false);
                // Only the first character can need padding; once it is in, Pos lies right behind
                // it. A refused character leaves Pos where it was.
                const int Code = ModelCheck(Model_, Limits_, Para, 0, 1 + PadAt(Model_, Para, Pos));
                ASSERT_EQ(List_.InsertChars(&View_, Para, Pos16(Pos), C.data(), 1), Code);
                if (Code == 0) {
                    ModelInsert(Model_, Para, Pos, C);
                    ++Pos;
                }
            } else if (Kind == 1) {
                List_.DeleteChars(&View_, Para, Pos16(Pos), 1);
                ModelDelete(Model_, Para, Pos, 1);
            } else if (Pos > 1) {
                // Backspace steps back before deleting. From the blank area the first strokes may
                // delete nothing until Pos reaches the text.
                --Pos;
                List_.DeleteChars(&View_, Para, Pos16(Pos), 1);
                ModelDelete(Model_, Para, Pos, 1);
            }
            // Every stroke is noted on its own, so an undo may stop at any text inside the run,
            // depending on what was merged.
            Changed();
        }
    }

    static std::int16_t Pos16(int V) { return static_cast<std::int16_t>(V); }
    static std::uint16_t Len16(std::size_t V) { return static_cast<std::uint16_t>(V); }

    // Picks one operation, works out the expected result code and applies the change to both store
    // and model. A bare return before the store is called means the operation does not apply, and
    // no history entry is made.
    void DoEdit() {
        const int Para = RandomPara();
        const auto Op = static_cast<unsigned>(Rng_() % 13);
        std::ostringstream Say;
        switch (Op) {
        case 0: {
            const int Pos = RandomPos(Para);
            const std::string S = RandomText(1, 5, false);
            Say << "InsertChars " << Para << "," << Pos << " '" << S << "'";
            Last_ = Say.str();
            const int Code =
                ModelCheck(Model_, Limits_, Para, 0, int(S.size()) + PadAt(Model_, Para, Pos));
            ASSERT_EQ(List_.InsertChars(&View_, Para, Pos16(Pos), S.data(), Len16(S.size())), Code);
            if (Code == 0)
                ModelInsert(Model_, Para, Pos, S);
            break;
        }
        case 1: {
            const int Pos = RandomPos(Para), Count = int(Rng_() % 6);
            Say << "DeleteChars " << Para << "," << Pos << " n" << Count;
            Last_ = Say.str();
            List_.DeleteChars(&View_, Para, Pos16(Pos), Len16(Count));
            ModelDelete(Model_, Para, Pos, Count);
            break;
        }
        case 2: {
            if (Len(Para) == 0)
                return;
            const int Pos = 1 + int(Rng_() % Len(Para));
            // Old runs from 0 up to the rest of the paragraph: for length 5 and Pos 4 it is 0 to
            // 2, so it cannot reach beyond the end.
            const int Old = int(Rng_() % (Len(Para) - Pos + 2));
            const std::string S = RandomText(0, 4, false);
            Say << "ReplaceChars " << Para << "," << Pos << " old" << Old << " '" << S << "'";
            Last_ = Say.str();
            // Success is expected even under tight limits, so the model does no check here; the
            // same holds for InsertParaAfter below. The text may thus already be over a limit when
            // a later operation is checked.
            ASSERT_EQ(
                List_.ReplaceChars(&View_, Para, Pos16(Pos), Len16(Old), S.data(), Len16(S.size())),
                0);
            Model_[Para - 1].replace(Pos - 1, Old, S);
            break;
        }
        case 3: {
            const std::string S = RandomText(0, 8, false);
            Say << "InsertParaBefore " << Para << " '" << S << "'";
            Last_ = Say.str();
            int Code = ModelCheck(Model_, Limits_, 0, 1, int(S.size()) + 2);
            if (Code == 0 && int(S.size()) > Limits_.ParaLen)
                Code = 268;
            ASSERT_EQ(List_.InsertParaBefore(&View_, Para, S.data(), Len16(S.size())), Code);
            if (Code == 0)
                Model_.insert(Model_.begin() + (Para - 1), S);
            break;
        }
        case 4: {
            const std::string S = RandomText(0, 8, false);
            Say << "InsertParaAfter " << Para << " '" << S << "'";
            Last_ = Say.str();
            ASSERT_EQ(List_.InsertParaAfter(&View_, Para, S.data(), Len16(S.size())), 0);
            Model_.insert(Model_.begin() + Para, S);
            break;
        }
        case 5: {
            // The list must keep at least one paragraph; ModelCheck and ModelBytes rely on that
            // too.
            if (Paras() == 1)
                return;
            Say << "DeletePara " << Para;
            Last_ = Say.str();
            List_.DeletePara(&View_, Para);
            Model_.erase(Model_.begin() + (Para - 1));
            break;
        }
        case 6: {
            const int Pos = RandomPos(Para), Indent = int(Rng_() % 4) == 0 ? int(Rng_() % 12) : 0;
            const int TabSize = int(Rng_() % 3) * 4;
            const bool Trim = Rng_() % 2;
            Say << "SplitPara " << Para << "," << Pos << " indent" << Indent << " tab" << TabSize
                << " trim" << Trim;
            Last_ = Say.str();
            // A split before the first character inserts a paragraph before, which is checked.
            const bool AtStart = Pos <= 1 || Len(Para) == 0;
            const int Code = AtStart ? ModelCheck(Model_, Limits_, 0, 1, 2) : 0;
            // The store overwrites In with the indent it really used, which is compared with
            // ModelSplit's result only when the split was accepted.
            std::int16_t In = Pos16(Indent);
            ASSERT_EQ(List_.SplitPara(&View_, Para, Pos16(Pos), std::uint8_t(TabSize), In, Trim),
                      Code);
            if (Code == 0) {
                const int Expect = ModelSplit(Model_, Limits_, Para, Pos, TabSize, Indent, Trim);
                ASSERT_EQ(In, Expect);
            }
            break;
        }
        case 7: {
            if (Para == Paras())
                return;
            // Usually right behind the text, sometimes up to two columns further, so that the join
            // has to pad with blanks.
            int Pos = Len(Para) + 1 + (Rng_() % 4 == 0 ? int(Rng_() % 3) : 0);
            if (Len(Para) == 0 && Rng_() % 2)
                Pos = 1;
            Say << "JoinParas " << Para << "," << Pos;
            Last_ = Say.str();
            // The model may go first here because ModelJoin leaves the text alone when it refuses.
            const int Code = ModelJoin(Model_, Limits_, Para, Pos);
            ASSERT_EQ(List_.JoinParas(&View_, Para, Pos16(Pos)), Code);
            break;
        }
        case 8: {
            if (Para == Paras())
                return;
            const int P2 = Para + 1 + int(Rng_() % (Paras() - Para));
            int Pos1 = RandomPos(Para), Pos2 = RandomPos(P2);
            if (Rng_() % 4 == 0)
                Pos1 = Pos2 = 1;
            if (Pos1 == 1 && Pos2 == 1 && P2 - Para >= Paras())
                return;
            Say << "DeleteRange " << Para << "," << Pos1 << " " << P2 << "," << Pos2;
            Last_ = Say.str();
            const int Code = ModelDeleteRange(Model_, Limits_, Para, Pos1, P2, Pos2);
            ASSERT_EQ(List_.DeleteRange(&View_, Para, Pos16(Pos1), P2, Pos16(Pos2)), Code);
            break;
        }
        case 9:
        case 10: {
            std::int32_t P = Para;
            std::int16_t Pos = Pos16(RandomPos(Para));
            const std::string S = RandomText(1, 14, true);
            Say << "InsertText " << P << "," << Pos << " '" << S << "'";
            Last_ = Say.str();
            // The store changes P and Pos, so the model works on copies taken before the call.
            // Both end positions are compared even when the insertion was refused halfway.
            int MP = P, MPos = Pos;
            const int Code = ModelInsertText(Model_, Limits_, MP, MPos, S);
            ASSERT_EQ(List_.InsertText(&View_, P, Pos, S.c_str()), Code);
            ASSERT_EQ(P, MP);
            ASSERT_EQ(Pos, MPos);
            break;
        }
        default:
            // Run calls Changed after each stroke, so the call below must be skipped or the last
            // text would be noted twice.
            Run(Para);
            return;
        }
        Changed();
    }

    std::mt19937 Rng_;
    // View_ must stay declared before List_, which is constructed with its address and has to be
    // destroyed first.
    TRecordingView View_;
    TParaList List_;
    Texts Model_;
    std::vector<Texts> History_; // texts after each change, History_[Cur_] is the present one
    // Entries above this index are texts that were undone and can still be redone.
    std::size_t Cur_ = 0;
    std::string Last_;
    TLimits Limits_;
};

struct ModelConfig {
    const char* Name;
    std::uint16_t UndoSize;
    bool Wrap;
    int Sequences;
    int Steps;
    bool Limited = false;
};

class UndoModel : public ::testing::TestWithParam<ModelConfig> {};

} // namespace

TEST_P(UndoModel, RandomSequencesUndoAndRedoExactly) {
    const ModelConfig& C = GetParam();
    for (int Seq = 0; Seq < C.Sequences; ++Seq) {
        SCOPED_TRACE(::testing::Message() << "sequence " << Seq);
        // The seed depends only on the sequence and the configuration, so a failing sequence can
        // be repeated: sequence 2 of LargeLimited uses 15838 + 65535 + 1 = 81374.
        TModelRun Run(static_cast<std::uint32_t>(Seq * 7919 + C.UndoSize + C.Limited), C.UndoSize,
                      C.Wrap, C.Limited);
        for (int I = 0; I < C.Steps; ++I) {
            Run.Step(I);
            // An ASSERT only leaves the function it stands in, so the test has to ask before going
            // on with a model that no longer matches.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Only the largest buffer is expected to hold a whole sequence. Smaller ones drop their
        // oldest actions, so unwinding ends at some later text.
        const bool Whole = C.UndoSize == 65535;
        Run.UnwindAndReplay(Whole);
        if (C.UndoSize == 0) {
            EXPECT_EQ(Run.Buffer().UndoCount(), 0);
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// Size 40 holds at most three separate one-character records of 13 bytes each, so dropping and
// overflow happen all the time; size 0 covers editing with no history at all.
INSTANTIATE_TEST_SUITE_P(Sizes, UndoModel,
                         ::testing::Values(ModelConfig{"Large", 65535, false, 1500, 40},
                                           ModelConfig{"LargeWrapped", 65535, true, 500, 40},
                                           ModelConfig{"None", 0, false, 300, 40},
                                           ModelConfig{"Small", 300, false, 1000, 40},
                                           ModelConfig{"SmallWrapped", 300, true, 300, 40},
                                           ModelConfig{"Tiny", 40, false, 300, 40},
                                           ModelConfig{"LargeLimited", 65535, false, 800, 40, true},
                                           ModelConfig{"SmallLimited", 300, true, 300, 40, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });
