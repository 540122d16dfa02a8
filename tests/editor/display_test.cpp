// The display core: which rows a paint draws for a clip box, the three segments of a row, the
// margins and the partial row, bookmark glyphs, OnDrawLine, and the caret's offset by shape.

#include "editor_test_util.h"

#include "editor/canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantel::test {
namespace {

// Records every drawing call of a paint.
class TRecordingCanvas : public TVanCanvas {
public:
    struct TOp {
        enum { Fill, Text, Bitmap } Kind;
        TRect Rect;
        std::string Chars;
        TColor Fore = 0, Back = 0;
        TRect Src;
        // UTF-8 lines: each character's bytes and the x of its first cell.
        std::vector<std::pair<int, std::string>> Placed;
    };

    explicit TRecordingCanvas(TRect Clip) : FClip(Clip) {}
    TRect ClipBox() const override { return FClip; }
    void FillRect(const TRect& Rect, TColor Color) override {
        Ops.push_back({TOp::Fill, Rect, {}, 0, Color, {}, {}});
    }
    void TextOut(const TRect& Rect, int X, int Y, const char* Text, int Count, TColor Fore,
                 TColor Back) override {
        EXPECT_EQ(X, Rect.Left);
        EXPECT_EQ(Y, Rect.Top + 1) << "text is drawn 1 pixel below the row top";
        Ops.push_back({TOp::Text, Rect, std::string(Text, Count), Fore, Back, {}, {}});
    }
    void CharsOut(const TRect& Rect, int X, int Y, const char* Text, const TGridChar* Chars,
                  int Count, TColor Fore, TColor Back) override {
        EXPECT_EQ(Y, Rect.Top + 1);
        TOp op{TOp::Text, Rect, {}, Fore, Back, {}, {}};
        for (int i = 0; i < Count; ++i) {
            const std::string bytes = Chars[i].Length
                                          ? std::string(Text + Chars[i].Offset, Chars[i].Length)
                                          : std::string(Chars[i].Cells, ' ');
            op.Chars += bytes;
            op.Placed.emplace_back(X, Chars[i].Invalid ? "<invalid>" : bytes);
            X += Chars[i].Cells * 8;
        }
        Ops.push_back(op);
    }
    void CopyBitmap(const TVanBitmap&, const TRect& Src, const TRect& Dst) override {
        Ops.push_back({TOp::Bitmap, Dst, {}, 0, 0, Src, {}});
    }

    // The text outputs of the row whose top is Top, in order.
    std::vector<TOp> Row(int Top) const {
        std::vector<TOp> R;
        for (const TOp& O : Ops)
            if (O.Kind != TOp::Bitmap && O.Rect.Top == Top && O.Rect.Left >= 15 &&
                O.Rect.Left < 15 + 80 * 8)
                R.push_back(O);
        return R;
    }
    std::vector<int> RowTops() const {
        std::vector<int> Tops;
        for (const TOp& O : Ops)
            if (O.Kind == TOp::Text || (O.Kind == TOp::Fill && O.Rect.Left == 15))
                if (Tops.empty() || Tops.back() != O.Rect.Top)
                    Tops.push_back(O.Rect.Top);
        return Tops;
    }
    std::vector<TOp> Bitmaps() const {
        std::vector<TOp> R;
        for (const TOp& O : Ops)
            if (O.Kind == TOp::Bitmap)
                R.push_back(O);
        return R;
    }

    std::vector<TOp> Ops;

private:
    TRect FClip;
};

// 80 x 20 cells of 8 x 16 pixels; the text area runs from x 15 to 655.
class DisplayTest : public EditorFixture {
protected:
    static constexpr int kTextRight = 15 + 80 * 8;

    void SetUp() override {
        EditorFixture::SetUp();
        std::vector<std::string> Paras;
        for (int I = 1; I <= 30; ++I)
            Paras.push_back("line " + std::to_string(I) + " text");
        Load(Paras);
    }

    TRecordingCanvas Paint(TRect Clip = {0, 0, 660, 320}) {
        TRecordingCanvas C(Clip);
        Editor.Paint(C);
        return C;
    }
    static int Top(int Row) { return (Row - 1) * 16; }
};

TEST_F(DisplayTest, RowsDrawnAreThoseThatMeetTheClipBox) {
    struct Case {
        TRect Clip;
        std::vector<int> Rows;
    };
    const Case Cases[] = {
        {{0, 32, 660, 80}, {3, 4, 5}},
        {{0, 33, 660, 34}, {3}},
        {{100, 0, 200, 16}, {1}},
        {{0, 15, 660, 17}, {1, 2}},
        // The last whole row takes the partial row under it along (here of height 0).
        {{0, 300, 660, 320}, {19, 20}},
    };
    for (const Case& K : Cases) {
        const TRecordingCanvas C = Paint(K.Clip);
        std::vector<int> Want;
        for (int R : K.Rows)
            Want.push_back(Top(R));
        EXPECT_EQ(C.RowTops(), Want) << K.Clip.Top << ".." << K.Clip.Bottom;
    }
}

TEST_F(DisplayTest, MarginsAndThePartialRowAreBackground) {
    Host.Client = {660, 328}; // 20 whole rows and 8 pixels more
    Editor.MeasureWindow();
    const TRecordingCanvas C = Paint({0, 300, 660, 328});
    ASSERT_GE(C.Ops.size(), 2u);
    EXPECT_EQ(C.Ops[0].Kind, TRecordingCanvas::TOp::Fill);
    EXPECT_EQ(C.Ops[0].Rect, (TRect{0, 300, 15, 328}));
    EXPECT_EQ(C.Ops[1].Rect, (TRect{kTextRight, 300, 660, 328}));
    const auto& Last = C.Ops.back();
    EXPECT_EQ(Last.Kind, TRecordingCanvas::TOp::Fill);
    EXPECT_EQ(Last.Rect, (TRect{15, 320, kTextRight, 328}));
    EXPECT_EQ(Last.Back, clWindow);
}

// The segment counts N1, N2, N3 of each case, seen as the text outputs of one row.
TEST_F(DisplayTest, SegmentsOfARow) {
    Load({"0123456789", "abcdefghij", "ABCDEFGHIJ", "\tTAB", "klmnopqrst"});
    struct Seg {
        std::string Chars;
        bool High;
        int Left, Right;
    };
    struct Case {
        const char* Name;
        std::int32_t BL;
        std::int16_t BC;
        std::int32_t EL;
        std::int16_t EC;
        std::int16_t LeftCol;
        int Row;
        std::vector<Seg> Want;
    };
    const int X0 = 15;
    const auto X = [&](int Col) { return X0 + (Col - 1) * 8; };
    const Case Cases[] = {
        {"no block", 1, 1, 1, 1, 0, 2, {{"abcdefghij", false, X0, kTextRight}}},
        {"before the block", 3, 1, 4, 1, 0, 1, {{"0123456789", false, X0, kTextRight}}},
        {"inside",
         1,
         3,
         3,
         4,
         0,
         2,
         {{"abcdefghij", true, X0, X(11)}, {"", false, X(11), kTextRight}}},
        {"one line",
         2,
         3,
         2,
         6,
         0,
         2,
         {{"ab", false, X0, X(3)}, {"cde", true, X(3), X(6)}, {"fghij", false, X(6), kTextRight}}},
        {"first line",
         2,
         8,
         3,
         2,
         0,
         2,
         {{"abcdefg", false, X0, X(8)},
          {"hij", true, X(8), X(11)},
          {"", false, X(11), kTextRight}}},
        {"last line",
         1,
         2,
         2,
         4,
         0,
         2,
         {{"abc", true, X0, X(4)}, {"defghij", false, X(4), kTextRight}}},
        // After a tab at column 1 the next character is screen column 9.
        {"after a tab",
         4,
         2,
         4,
         3,
         0,
         4,
         {{"        ", false, X0, X(9)},
          {"T", true, X(9), X(10)},
          {"AB", false, X(10), kTextRight}}},
        // Scrolled right by 5: the block of columns 2..4 of line 2 lies left of the view.
        {"left of the view", 2, 2, 2, 4, 5, 2, {{"fghij", false, X0, kTextRight}}},
        // The block ends on this line left of the view.
        {"ends left of the view", 1, 2, 2, 3, 5, 2, {{"fghij", false, X0, kTextRight}}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        if (K.BL == K.EL && K.BC == K.EC)
            Editor.MoveCaretTo(1, 1, false);
        else
            Editor.SetSelection(K.BL, K.BC, K.EL, K.EC, true);
        // Scrolled after the block is set, which would bring the caret into view.
        Editor.ScrollView(static_cast<std::int16_t>(K.LeftCol - Editor.LeftCol), 0);
        const auto Ops = Paint().Row(Top(K.Row));
        ASSERT_EQ(Ops.size(), K.Want.size());
        for (std::size_t I = 0; I < Ops.size(); ++I) {
            EXPECT_EQ(Ops[I].Kind, TRecordingCanvas::TOp::Text) << I;
            EXPECT_EQ(Ops[I].Chars, K.Want[I].Chars) << I;
            EXPECT_EQ(Ops[I].Back, K.Want[I].High ? clHighlight : clWindow) << I;
            EXPECT_EQ(Ops[I].Fore, K.Want[I].High ? clHighlightText : clWindowText) << I;
            EXPECT_EQ(Ops[I].Rect.Left, K.Want[I].Left) << I;
            EXPECT_EQ(Ops[I].Rect.Right, K.Want[I].Right) << I;
        }
    }
}

// Random texts with tabs, random blocks and scroll positions: every cell of every row is
// highlighted exactly when its screen column lies inside the block, and each row is covered
// from the text area's left edge to its right edge without gaps or overlaps.
TEST_F(DisplayTest, RandomBlocksHighlightExactlyTheCellsInside) {
    std::mt19937 Rng(7);
    const auto Pick = [&](int Lo, int Hi) {
        return std::uniform_int_distribution<int>(Lo, Hi)(Rng);
    };
    for (int Round = 0; Round < 200; ++Round) {
        std::vector<std::string> Paras;
        for (int P = 0, N = Pick(1, 8); P < N; ++P) {
            std::string S;
            for (int I = 0, Len = Pick(0, 120); I < Len; ++I)
                S += Pick(0, 9) == 0 ? '\t' : char('a' + Pick(0, 25));
            Paras.push_back(S);
        }
        Load(Paras);
        const std::int32_t BL = Pick(1, Editor.LineCount());
        const std::int32_t EL = Pick(BL, Editor.LineCount());
        Editor.SetSelection(BL, std::int16_t(Pick(1, 130)), EL, std::int16_t(Pick(1, 130)),
                            Pick(0, 1) == 1);
        Editor.ScrollView(std::int16_t(Pick(0, 60) - Editor.LeftCol), 0);
        const TRecordingCanvas C = Paint();

        const auto Column = [&](std::int32_t Line, std::int16_t Col) {
            const char* S = nullptr;
            std::uint16_t Len = 0;
            Editor.ParaList->GetLine(Line, S, Len);
            return int(Editor.ParaList->PosToColumn(S, Len, Col));
        };
        const bool Shown = Editor.HasSelection();
        const int XB = Column(Editor.HBLine, Editor.HBCol);
        const int XE = Column(Editor.HELine, Editor.HECol);
        for (std::int32_t L = 1; L <= Editor.LineCount(); ++L) {
            const char* S = nullptr;
            std::uint16_t Len = 0;
            Editor.ParaList->GetLine(L, S, Len);
            const int Width = Column(L, std::int16_t(Len + 1)) - 1; // expanded length
            std::vector<int> Cell(80, -1); // -1 uncovered, 0 normal, 1 highlighted
            int Covered = 0;
            for (const auto& O : C.Row(Top(L))) {
                ASSERT_EQ((O.Rect.Left - 15) % 8, 0);
                for (int X = O.Rect.Left; X < O.Rect.Right; X += 8) {
                    ASSERT_EQ(Cell[(X - 15) / 8], -1) << "cells drawn twice";
                    Cell[(X - 15) / 8] = O.Back == clHighlight;
                    ++Covered;
                }
            }
            ASSERT_EQ(Covered, 80) << "round " << Round << " line " << L;
            for (int I = 0; I < 80; ++I) {
                const int Col = Editor.LeftCol + 1 + I; // screen column of the cell
                const bool Want = Shown && Col <= Width && (L > Editor.HBLine || Col >= XB) &&
                                  (L < Editor.HELine || Col < XE) && L >= Editor.HBLine &&
                                  L <= Editor.HELine;
                ASSERT_EQ(Cell[I] == 1, Want)
                    << "round " << Round << " line " << L << " col " << Col;
            }
        }
    }
}

TEST_F(DisplayTest, EmptyRowsHiddenBlocksAndDisabledText) {
    Load({"short", "a much longer line of text"});
    Editor.ScrollView(10, 0);
    Editor.SetSelection(1, 1, 2, 20, true);
    TRecordingCanvas C = Paint();
    // Line 1 ends left of the view; row 3 lies below the last line: background only.
    for (int Row : {1, 3}) {
        const auto Ops = C.Row(Top(Row));
        ASSERT_EQ(Ops.size(), 1u) << Row;
        EXPECT_EQ(Ops[0].Kind, TRecordingCanvas::TOp::Fill);
        EXPECT_EQ(Ops[0].Rect, (TRect{15, Top(Row), kTextRight, Top(Row) + 16}));
    }
    EXPECT_EQ(C.Row(Top(2))[0].Back, clHighlight);

    // Without the focus the block is hidden (HideSelection), with it off it stays.
    Host.Focused = false;
    EXPECT_EQ(Paint().Row(Top(2))[0].Back, clWindow);
    Editor.SetHideSelection(false);
    EXPECT_EQ(Paint().Row(Top(2))[0].Back, clHighlight);

    // Disabled: grey text and no block.
    Editor.SetEnabled(false);
    const auto Ops = Paint().Row(Top(2));
    for (const auto& O : Ops) {
        EXPECT_EQ(O.Back, clWindow);
        if (!O.Chars.empty()) {
            EXPECT_EQ(O.Fore, clGrayText);
        }
    }
}

TEST_F(DisplayTest, BookmarkGlyphs) {
    int Loads = 0;
    Editor.LoadBitmapResource = [&](const std::string& Name) {
        EXPECT_EQ(Name, "MARKERS");
        ++Loads;
        return TVanBitmap{120, 12, std::vector<std::uint32_t>(120 * 12)};
    };
    Editor.ParaList->Markers[3] = {2, 1};
    Editor.ParaList->Markers[7] = {2, 4}; // the same line: the lower number is shown
    Editor.ParaList->Markers[5] = {4, 1};
    Editor.ParaList->Markers[6] = {0, 0}; // not set
    auto B = Paint().Bitmaps();
    ASSERT_EQ(B.size(), 2u);
    EXPECT_EQ(B[0].Src, (TRect{36, 0, 48, 12}));
    EXPECT_EQ(B[0].Rect, (TRect{1, 16 + 2, 13, 16 + 14})) << "centred in the 16-pixel row";
    EXPECT_EQ(B[1].Src, (TRect{60, 0, 72, 12}));
    EXPECT_EQ(B[1].Rect.Top, 48 + 2);
    EXPECT_EQ(Loads, 1);
    Paint();
    EXPECT_EQ(Loads, 1) << "loaded once";

    // A margin narrower than a glyph shows none; switching bookmarks off frees the glyphs.
    Editor.SetLeftMargin(11);
    EXPECT_TRUE(Paint().Bitmaps().empty());
    Editor.SetLeftMargin(12);
    EXPECT_EQ(Paint().Bitmaps().size(), 2u);
    Editor.SetShowBookmarks(false);
    EXPECT_TRUE(Paint().Bitmaps().empty());
    EXPECT_EQ(Editor.MarkersBitmap(), nullptr);
}

TEST_F(DisplayTest, OnDrawLineGetsTheLineAndMayClaimTheRow) {
    Load({"a\tb", "plain text here", "third"});
    Editor.ScrollView(1, 0);
    Editor.SetSelection(2, 2, 3, 3, true);
    struct Call {
        std::string S;
        int Len, Line, Pos, Count, HBL, HBC, HEL, HEC;
        TRect Rect;
    };
    std::vector<Call> Calls;
    Editor.OnDrawLine = [&](TVanCustomEditor&, TVanCanvas&, const TRect& Rect, const char* S,
                            std::int16_t Len, std::int16_t Line, std::int16_t Pos,
                            std::int16_t Count, std::int16_t HBL, std::int16_t HBC,
                            std::int16_t HEL, std::int16_t HEC, bool& WasDrawn) {
        Calls.push_back({S, Len, Line, Pos, Count, HBL, HBC, HEL, HEC, Rect});
        WasDrawn = Line == 2;
    };
    const TRecordingCanvas C = Paint({0, 0, 660, 64});
    ASSERT_EQ(Calls.size(), 4u);
    EXPECT_EQ(Calls[0].S, "a       b") << "a line with a tab comes expanded";
    EXPECT_EQ(Calls[0].Len, 9);
    // A line without a tab is the store's own text, which runs on to its paragraph's end.
    EXPECT_EQ(Calls[1].S, "plain text here");
    EXPECT_EQ(Calls[1].Line, 2);
    EXPECT_EQ(Calls[1].Pos, 1);
    EXPECT_EQ(Calls[1].Count, 80);
    EXPECT_EQ(Calls[1].HBL, 2);
    EXPECT_EQ(Calls[1].HBC, 2);
    EXPECT_EQ(Calls[1].HEL, 3);
    EXPECT_EQ(Calls[1].HEC, 3);
    EXPECT_EQ(Calls[1].Rect, (TRect{15, 16, kTextRight, 32}));
    EXPECT_EQ(Calls[3].Len, 0) << "a row below the last line";
    EXPECT_TRUE(C.Row(Top(2)).empty()) << "the handler drew row 2";
    EXPECT_FALSE(C.Row(Top(1)).empty());
}

TEST_F(DisplayTest, AFontChangeRemeasuresAndRebuildsTheCaretWithTheFocus) {
    Editor.FocusIn();
    Host.Metrics = {10, 19, 0}; // the new font's cell: 10 x 20
    const int Creates = Host.CaretCreates;
    Editor.FixedFont().SetSize(14);
    EXPECT_EQ(Editor.CharWidth, 10);
    EXPECT_EQ(Editor.LineHeight, 20);
    EXPECT_EQ(Editor.VisibleCols, (660 - 20) / 10);
    EXPECT_EQ(Editor.VisibleLines, 16);
    EXPECT_EQ(Editor.CaretPair().CellWidth(), 10);
    EXPECT_EQ(Editor.CaretPair().CellHeight(), 20);
    EXPECT_GT(Host.CaretCreates, Creates);
    // Without the focus only the window is measured.
    Editor.FocusOut();
    Host.Focused = false;
    Host.Metrics = {8, 15, 0};
    Editor.FixedFont().SetSize(10);
    EXPECT_EQ(Editor.CharWidth, 8);
    EXPECT_EQ(Editor.CaretPair().CellWidth(), 10);
    // The highlight colours repaint at once.
    Host.ClearRecords();
    Editor.HighlightColors().SetBackColor(0x112233);
    EXPECT_FALSE(Host.Invalidations.empty());
    EXPECT_GE(Host.UpdateCalls, 1);
}

TEST_F(DisplayTest, PaintEndsPendingAndPlacesTheCaret) {
    Editor.InvalidateAll(false);
    EXPECT_TRUE(Editor.PaintPending);
    Host.ClearRecords();
    Paint();
    EXPECT_FALSE(Editor.PaintPending);
    EXPECT_EQ(Host.DeliverPosted(), 1) << "the caret was placed: one status";
}

TEST_F(DisplayTest, ThinCaretsStandOnePixelLeftOfTheCell) {
    Editor.FocusOut();
    Editor.FocusIn();
    struct Case {
        TVanCaretShape Shape;
        std::int16_t Width;
        int Dx;
    };
    // The cell of column 1 has its corner at x 15; the caret pair adds the shape's own offset.
    for (const Case& K : {Case{csVertLine, 2, -1}, Case{csBlock, 8, 0}, Case{csHorzLine, 8, 0},
                          Case{csCustom, 5, 0}, Case{csCustom, 4, -1}}) {
        Editor.CaretIns()->SetShape(K.Shape);
        if (K.Shape == csCustom)
            Editor.CaretIns()->SetCaretWidth(K.Width);
        Editor.PlaceCaret(0);
        ASSERT_FALSE(Host.CaretPositions.empty());
        EXPECT_EQ(Host.CaretPositions.back().first, 15 + K.Dx + Editor.CaretPair().OffX())
            << int(K.Shape) << " " << K.Width;
    }
}

} // namespace
} // namespace vantel::test

namespace vantel::test {
namespace {

// Line numbers, the caret's line and marked matches: optional, off by default.
TEST_F(DisplayTest, LineNumbersCaretLineAndMarkedMatches) {
    const auto Texts = [](const std::vector<TRecordingCanvas::TOp>& Ops) {
        std::vector<std::pair<std::string, TColor>> R;
        for (const auto& O : Ops)
            if (O.Kind == TRecordingCanvas::TOp::Text)
                R.emplace_back(O.Chars, O.Back);
        return R;
    };
    // Off: the text starts at the margin of 15 pixels, nothing marked.
    EXPECT_EQ(Editor.LeftMargin(), 15);
    EXPECT_EQ(Texts(Paint().Row(Top(3))),
              (std::vector<std::pair<std::string, TColor>>{{"line 3 text", clWindow}}));

    // Numbers: the margin takes room for two digits and a half cell either side; each row's
    // paragraph number stands right-aligned in it, in grey.
    Editor.SetShowLineNumbers(true);
    EXPECT_EQ(Editor.LeftMargin(), 15 + 3 * 8);
    TRecordingCanvas C = Paint();
    bool Seen = false;
    for (const auto& O : C.Ops)
        if (O.Kind == TRecordingCanvas::TOp::Text && O.Chars == "12") {
            Seen = true;
            EXPECT_EQ(O.Fore, clGrayText);
            EXPECT_EQ(O.Rect.Top, Top(12));
            EXPECT_EQ(O.Rect.Right, 15 + 3 * 8 - 4);
        }
    EXPECT_TRUE(Seen);
    // A hundredth paragraph widens the margin by a cell at the next paint.
    std::vector<std::string> Many(100, "x");
    Load(Many);
    Paint();
    EXPECT_EQ(Editor.LeftMargin(), 15 + 4 * 8);
    Editor.SetShowLineNumbers(false);
    EXPECT_EQ(Editor.LeftMargin(), 15);

    // The caret's line on its own background; the others keep the window's.
    Load({"one two one", "two one", "three"});
    Editor.SetHighlightCaretLine(true);
    Editor.SetCaretPosition(2, 1);
    auto Row2 = Texts(Paint().Row(Top(2)));
    ASSERT_FALSE(Row2.empty());
    EXPECT_NE(Row2.front().second, clWindow);
    const TColor CaretBack = Row2.front().second;
    EXPECT_EQ(Texts(Paint().Row(Top(1))).front().second, clWindow);

    // Marked matches: each "one" on its own background, on the caret's line too.
    Editor.SetMarkedText("one", true, false);
    const auto Row1 = Texts(Paint().Row(Top(1)));
    int Marked = 0;
    TColor MarkBack = 0;
    for (const auto& [Chars, Back] : Row1)
        if (Chars == "one" && Back != clWindow) {
            ++Marked;
            MarkBack = Back;
        }
    EXPECT_EQ(Marked, 2);
    Row2 = Texts(Paint().Row(Top(2)));
    EXPECT_NE(std::find(Row2.begin(), Row2.end(), std::make_pair(std::string("one"), MarkBack)),
              Row2.end());
    EXPECT_NE(MarkBack, CaretBack);
    Editor.SetMarkedText("", true, false);
    for (const auto& [Chars, Back] : Texts(Paint().Row(Top(1))))
        EXPECT_EQ(Back, clWindow) << Chars;
}

} // namespace
} // namespace vantel::test
