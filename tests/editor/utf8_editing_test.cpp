// Editing a UTF-8 document: random caret moves and edits over text of 1- to 4-byte characters,
// combining marks, wide characters and a few invalid bytes. After every step the caret and the
// block ends stand where characters begin; undo goes back to the first bytes exactly, redo to
// the last.

#include "editor/search.h"
#include "editor/text_encoding.h"
#include "editor_test_util.h"

#include <random>
#include <sstream>

using namespace vantel;
using namespace vantel::test;

namespace {

// Pieces of text, each whole characters (or an invalid byte).
const char* const kPieces[] = {
    "a",
    "b",
    " ",
    "\t",
    "-",
    ",",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xE6\x9D\xB1",
    "\xF0\x9F\x98\x80",
    "e\xCC\x81",
    "a\xCC\x81\xCC\xA3",
    "\xD0\x96",
    "\xE9",
    "\x80",
    "\xEF\xBC\xA1",
    "\xE2\x9D\xA4\xEF\xB8\x8F",  // a heart made a wide emoji by the presentation selector
    "1\xEF\xB8\x8F\xE2\x83\xA3", // a keycap
    "\xEF\xB8\x8F",
};

::testing::AssertionResult OnCharStart(TParaList& L, std::int32_t Para, std::int32_t Pos) {
    const TParaNode* Node = L.GetParaNode(Para);
    if (Node == nullptr)
        return ::testing::AssertionFailure() << "no paragraph " << Para;
    const std::string_view Text(Node->GetText(), Node->TextLen);
    if (Pos < 1 || (Pos <= Node->TextLen && !kUtf8.IsCharStart(Text, std::size_t(Pos - 1))))
        return ::testing::AssertionFailure()
               << "(" << Para << ", " << Pos << ") is inside a character";
    return ::testing::AssertionSuccess();
}

// Characters of the whole text as the status bar counts them, the plain way: code points (an
// invalid byte one), a line end two.
std::int64_t PlainCharCount(TParaList& L) {
    std::int64_t N = 2 * std::int64_t(L.ParaCount - 1);
    for (std::int32_t Para = 1; Para <= L.ParaCount; ++Para) {
        const TParaNode* Node = L.GetParaNode(Para);
        const std::string_view Text(Node->GetText(), Node->TextLen);
        for (std::size_t P = 0; P < Text.size(); P += kUtf8.Decode(Text, P).Length)
            ++N;
    }
    return N;
}

class Utf8RandomEditing : public EditorFixture, public ::testing::WithParamInterface<unsigned> {};

} // namespace

TEST_P(Utf8RandomEditing, CaretOnCharactersAndUndoGivesTheBytesBack) {
    std::mt19937 Rng(GetParam());
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    constexpr int NPieces = int(sizeof(kPieces) / sizeof(kPieces[0]));
    auto RandomText = [&](int MaxPieces, bool LineEnds) {
        std::string S;
        for (int I = Pick(0, MaxPieces); I > 0; --I)
            S += LineEnds && Pick(0, 9) == 0 ? "\r\n" : kPieces[Pick(0, NPieces - 1)];
        return S;
    };
    const char* const Typed[] = {
        "x", " ", "\xC3\xA9", "\xE6\x9D\xB1", "\xF0\x9F\x98\x80", "\xCC\x81", "\xEF\xB8\x8F"};

    Editor.OnError = [](TVanCustomEditor&, std::uint16_t&) {};
    Editor.SetEncoding(kUtf8);
    Editor.SetUndoBufferSize(65535);
    std::vector<std::string> Start;
    for (int I = 0; I < 20; ++I)
        Start.push_back(RandomText(25, false));
    Load(Start);
    ASSERT_TRUE(Editor.Encoding().IsUtf8());
    Editor.SetUndoBufferSize(65535);
    Host.Client = {15 + 5 + 30 * 8, 10 * 16}; // 30 columns, 10 lines
    Editor.MeasureWindow();
    const std::string First = Text();

    for (int Step = 0; Step < 600; ++Step) {
        const int Op = Pick(0, 18);
        std::ostringstream Where;
        Where << "seed " << GetParam() << " step " << Step << " op " << Op;
        SCOPED_TRACE(Where.str());
        const std::int32_t Lines = Editor.LineCount();
        switch (Op) {
        case 0:
        case 1:
            Editor.MoveLeft(Pick(0, 1));
            break;
        case 2:
        case 3:
            Editor.MoveRight(Pick(0, 1));
            break;
        case 4:
            Editor.MoveCaretBy(0, Pick(-3, 3), false, Pick(0, 1));
            break;
        case 5:
            Editor.MoveCaretTo(Pick(1, Lines), std::int16_t(Pick(1, 60)), Pick(0, 1));
            break;
        case 6:
            Editor.SetInsertMode(Pick(0, 3) != 0);
            Editor.InsertTyped(Typed[Pick(0, int(std::size(Typed)) - 1)]);
            break;
        case 7:
            Editor.Backspace();
            break;
        case 8:
            Editor.DeleteAtCaret();
            break;
        case 9: // a block, deleted, now and then counted while highlighted
            Editor.SetSelection(Pick(1, Lines), std::int16_t(Pick(1, 60)), Pick(1, Lines),
                                std::int16_t(Pick(1, 60)), Pick(0, 1));
            if (Pick(0, 1)) {
                ASSERT_EQ(Editor.CharCount(), PlainCharCount(*Editor.ParaList));
            }
            Editor.DeleteAtCaret();
            break;
        case 10:
            Editor.NewLine(true, true);
            break;
        case 11:
            EXPECT_EQ(Editor.InsertString(RandomText(8, true).c_str()), 0);
            break;
        case 12:
            Editor.SetSelection(Pick(1, Lines), std::int16_t(Pick(1, 60)), Pick(1, Lines),
                                std::int16_t(Pick(1, 60)), Pick(0, 1));
            if (Pick(0, 1))
                Editor.CutToClipboard();
            else
                Editor.CopyToClipboard();
            break;
        case 13:
            if (Host.ClipboardText && Host.ClipboardText->size() > 200)
                Host.ClipboardText = RandomText(10, true);
            Editor.PasteFromClipboard();
            break;
        case 14:
            Editor.Undo();
            break;
        case 15:
            Editor.Redo();
            break;
        case 16:
            Editor.DeleteWord();
            break;
        case 17:
            Editor.WordRight(Pick(0, 1));
            break;
        case 18:
            Editor.SetWrapColumn(std::int16_t(Pick(3, 20)));
            Editor.SetWordWrap(!Editor.WordWrap());
            break;
        }
        TParaList& L = *Editor.ParaList;
        ASSERT_TRUE(OnCharStart(L, Editor.CaretPara, Editor.CaretLineStart + Editor.CaretCol))
            << "caret";
        ASSERT_TRUE(OnCharStart(L, Editor.HB.Para, Editor.HB.Pos)) << "block start";
        ASSERT_TRUE(OnCharStart(L, Editor.HE.Para, Editor.HE.Pos)) << "block end";
        // The character count, asked now and then, so that changes pile up between questions.
        if (Pick(0, 3) == 0) {
            ASSERT_EQ(Editor.CharCount(), PlainCharCount(L)) << "character count";
        }
        // Wrapped lines begin on characters too.
        for (std::int32_t Line = 1; Line <= L.LineCount; ++Line) {
            std::uint16_t LineStart = 0;
            const std::int32_t Para = L.LineToPara(Line, LineStart);
            ASSERT_TRUE(OnCharStart(L, Para, LineStart + 1)) << "line " << Line;
        }
    }

    const std::string Last = Text();
    int Undone = 0;
    while (Editor.CanUndo() && Undone < 10000) {
        Editor.Undo();
        ++Undone;
    }
    EXPECT_EQ(Text(), First);
    EXPECT_EQ(Editor.CharCount(), PlainCharCount(*Editor.ParaList));
    for (int I = 0; I < Undone; ++I)
        Editor.Redo();
    EXPECT_EQ(Text(), Last);
    EXPECT_EQ(Editor.CharCount(), PlainCharCount(*Editor.ParaList));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Utf8RandomEditing, ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

// Two views of one text each keep their own count: what one view changes, away from the other's
// caret, the other sees at its next question.
TEST_F(EditorFixture, Utf8CharCountOfTwoViews) {
    Editor.SetEncoding(kUtf8);
    Load({"\xC3\xA9t\xC3\xA9", "plain", "\xE6\x9D\xB1\xE4\xBA\xAC", "last"});
    TTestEditor Other;
    TFakeHost OtherHost;
    OtherHost.Connect(Other);
    Other.SetController(&Controller);
    Other.CreateWnd();
    Other.Attach(&Editor);
    Editor.SetCaretPosition(1, 1);
    Other.SetCaretPosition(3, 1);
    const auto Check = [&](const char* What) {
        EXPECT_EQ(Editor.CharCount(), PlainCharCount(*Editor.ParaList)) << What;
        EXPECT_EQ(Other.CharCount(), PlainCharCount(*Editor.ParaList)) << What;
    };
    Check("at first");
    Other.InsertTyped("\xF0\x9F\x98\x80");
    Check("typed in the other view");
    Other.DeleteAtCaret();
    Other.DeleteAtCaret();
    Check("deleted in the other view");
    Editor.InsertTyped("\xC3\xA9");
    Editor.NewLine(true, true);
    Check("typed and split in the first");
    Other.Backspace();
    Check("joined in the other view");
    // Every paragraph changed at once: the next question sums the text again.
    EXPECT_GT(Other.Replace("\xC3\xA9", "e\xCC\x81\xE2\x80\x94", soReplaceAll | soEntire), 0);
    Check("replaced all in the other view");
    EXPECT_EQ(Editor.Replace("l", "\xE6\x9D\xB1", soReplaceAll | soEntire), 2);
    Check("replaced all in the first");
    Other.Detach();
}

// Left and Right step over whole characters: a letter with its marks, a wide character, an
// invalid byte each are one step; Delete and Backspace remove what one step crosses.
TEST_F(EditorFixture, Utf8CaretStepsAndDeletesWholeCharacters) {
    Editor.SetEncoding(kUtf8);
    const std::string Line = "a"
                             "e\xCC\x81"
                             "\xE6\x9D\xB1"
                             "\xE9"
                             "\xF0\x9F\x98\x80"
                             "z";
    Load({Line});
    const std::vector<std::int16_t> Stops = {1, 2, 5, 8, 9, 13, 14};
    for (std::size_t I = 1; I < Stops.size(); ++I) {
        Editor.MoveRight(false);
        EXPECT_EQ(Editor.CaretCol, Stops[I]);
    }
    for (std::size_t I = Stops.size() - 1; I > 0; --I) {
        Editor.MoveLeft(false);
        EXPECT_EQ(Editor.CaretCol, Stops[I - 1]);
    }
    // The caret's cells at those stops: the wide characters take two, the mark none.
    const std::vector<int> Cells = {0, 1, 2, 4, 5, 7, 8};
    std::vector<int> X;
    for (std::int16_t Stop : Stops) {
        Editor.MoveCaretTo(1, Stop, false);
        ASSERT_FALSE(Host.CaretPositions.empty());
        X.push_back(Host.CaretPositions.back().first);
    }
    for (std::size_t I = 0; I < Stops.size(); ++I)
        EXPECT_EQ(X[I] - X[0], Cells[I] * 8) << "stop " << I;
    Editor.MoveCaretTo(1, 2, false);
    Editor.DeleteAtCaret(); // e + mark
    EXPECT_EQ(Text(), "a"
                      "\xE6\x9D\xB1"
                      "\xE9"
                      "\xF0\x9F\x98\x80"
                      "z");
    Editor.MoveCaretTo(1, 6, false); // after the invalid byte
    Editor.Backspace();
    EXPECT_EQ(Text(), "a"
                      "\xE6\x9D\xB1"
                      "\xF0\x9F\x98\x80"
                      "z");
    // A column in the middle of a character names the character.
    Editor.MoveCaretTo(1, 3, false);
    EXPECT_EQ(Editor.CaretCol, 2);
    // Typing over a character in overwrite mode replaces all of it.
    Editor.SetInsertMode(false);
    Editor.InsertTyped("\xC3\xA9");
    EXPECT_EQ(Text(), "a"
                      "\xC3\xA9"
                      "\xF0\x9F\x98\x80"
                      "z");
}

// Searching a UTF-8 text: the search text is UTF-8 too; ignoring case folds letters of every
// script; whole words are bounded by non-letters of any script; a match never splits a
// character.
TEST_F(EditorFixture, Utf8SearchFoldsLettersAndKeepsToCharacters) {
    Editor.SetEncoding(kUtf8);
    struct Case {
        const char* name;
        std::string text;
        std::string find;
        std::uint8_t options;
        std::int16_t col; // where the match starts (0: none)
        int len;
    } cases[] = {
        {"ignoring case", "L'\xC3\xA9t\xC3\xA9 dernier", "\xC3\x89T\xC3\x89", soEntire, 3, 5},
        {"case matters", "L'\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", soEntire | soMatchCase, 0, 0},
        {"greek", "x \xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93", soEntire, 3, 6},
        {"whole word among letters", "b\xC3\xA9t\xC3\xA9l \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9",
         soEntire | soWholeWord, 9, 5},
        {"whole word before a dash", "\xC3\xA9t\xC3\xA9\xE2\x80\x94hiver", "\xC3\xA9t\xC3\xA9",
         soEntire | soWholeWord, 1, 5},
        {"whole word in cyrillic", "\xD0\x94\xD0\xB0\xD0\xB0 \xD0\xB0", "\xD0\xB0",
         soEntire | soWholeWord, 8, 2},
        {"not inside a character", "e\xCC\x81 e", "e", soEntire | soMatchCase, 5, 1},
        {"ascii ignoring case", "caf\xC3\xA9 CAFE", "cafe", soEntire, 7, 4},
        // Case pairs whose forms differ in length: the match is the whole text's characters.
        {"kelvin sign for k", "100 \xE2\x84\xAA", "k", soEntire, 5, 3},
        {"k for the kelvin sign", "10 k", "\xE2\x84\xAA", soEntire, 4, 1},
        {"kelvin sign before an ascii match", "\xE2\x84\xAAm km", "km", soEntire, 1, 4},
        {"long s",
         "Me\xC5\xBF\xC5\xBF"
         "e",
         "MESSE", soEntire, 1, 7},
        {"capital I with dot", "\xC4\xB0stanbul", "istanbul", soEntire, 1, 9},
        {"ohm sign finds omega", "1 \xCE\xA9", "\xE2\x84\xA6", soEntire, 3, 2},
        {"backwards to the kelvin sign", "k \xE2\x84\xAA", "K", soEntire | soBackward, 3, 3},
        {"kelvin sign when case matters", "\xE2\x84\xAA", "k", soEntire | soMatchCase, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load({c.text});
        const bool found = Editor.Search(c.find, c.options);
        EXPECT_EQ(found, c.col != 0);
        if (!found)
            continue;
        std::int32_t bl = 0, el = 0;
        std::int16_t bc = 0, ec = 0;
        ASSERT_TRUE(Editor.GetSelection(bl, bc, el, ec));
        EXPECT_EQ(bc, c.col);
        EXPECT_EQ(ec - bc, c.len);
    }

    // Replace All in UTF-8, one undo step.
    Load({"\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89 b\xC3\xA9t\xC3\xA9l"});
    EXPECT_EQ(
        Editor.Replace("\xC3\xA9t\xC3\xA9", "\xE5\x86\xAC", soEntire | soReplaceAll | soWholeWord),
        2);
    EXPECT_EQ(Text(), "\xE5\x86\xAC \xE5\x86\xAC b\xC3\xA9t\xC3\xA9l");
    Editor.Undo();
    EXPECT_EQ(Text(), "\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89 b\xC3\xA9t\xC3\xA9l");

    // Replacing a match of another length takes all of its characters: Replace All, and one
    // Replace after a find.
    Load({"\xE2\x84\xAA k \xC5\xBFk\xE2\x84\xAA"});
    EXPECT_EQ(Editor.Replace("k", "x", soEntire | soReplaceAll), 4);
    EXPECT_EQ(Text(), "x x \xC5\xBFxx");
    EXPECT_EQ(Editor.Replace("SX", "-", soEntire | soReplaceAll), 1);
    EXPECT_EQ(Text(), "x x -x");
    Editor.Undo();
    Editor.Undo();
    EXPECT_EQ(Text(), "\xE2\x84\xAA k \xC5\xBFk\xE2\x84\xAA");
    ASSERT_TRUE(Editor.Search("K", soEntire));
    EXPECT_EQ(Editor.Replace("K", "y", soReplaceOne), 1);
    EXPECT_EQ(Text(), "y k \xC5\xBFk\xE2\x84\xAA");
}

// Wrapping counts cells: a wide character that does not fit the last cell goes to the next line.
// Lines break between clusters.
TEST_F(EditorFixture, Utf8WrapCountsCells) {
    struct Case {
        TTextEncoding enc;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {kUtf8, "abcd\xE6\x9D\xB1x", {"abcd", "\xE6\x9D\xB1x"}},
        {kUtf8,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {kUtf8,
         "ab e\xCC\x81"
         "e\xCC\x81"
         "e\xCC\x81x",
         {"ab ", "e\xCC\x81"
                 "e\xCC\x81"
                 "e\xCC\x81x"}},
        {kWindows1252, "abcd\xE6\x9D\xB1x", {"abcd\xE6", "\x9D\xB1x"}},
        // No cluster is cut where the line breaks: a hyphen with a mark is no place to break,
        // a blank with a mark begins the next line.
        {kUtf8, "abcd -\xCC\x81xyz", {"abcd ", "-\xCC\x81xyz"}},
        {kUtf8, "abcd \xCC\x81xyz", {"abcd", " \xCC\x81xyz"}},
        {kWindows1252, "abcd -\xCC\x81xyz", {"abcd -", "\xCC\x81xyz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Editor.SetEncoding(c.enc);
        Editor.SetWrapColumn(5);
        Editor.SetWordWrap(true);
        Load({c.text});
        std::vector<std::string> lines;
        for (std::int32_t Line = 1; Line <= Editor.LineCount(); ++Line) {
            const char* S = nullptr;
            std::uint16_t Len = 0;
            Editor.ParaList->GetLine(Line, S, Len);
            lines.emplace_back(S, Len);
        }
        EXPECT_EQ(lines, c.lines);
        Editor.SetWordWrap(false);
    }
}

// Tabs that line up count cells on both lines: the caret's cell on its own line and the next
// word's cell on the neighbouring line, whatever the bytes before them; blanks typed over text
// take whole characters.
TEST_F(EditorFixture, Utf8TabsLineUpByCells) {
    struct Case {
        const char* what;
        TTextEncoding enc;
        TTabType type;
        bool insert;
        std::vector<std::string> paras;
        std::int16_t from; // on the last paragraph
        std::string after; // the last paragraph
    } cases[] = {
        {"ascii", kUtf8, ttSmart, true, {"if  (x)", ""}, 1, "    "},
        {"accented above", kUtf8, ttSmart, true, {"caf\xC3\xA9  (x)", ""}, 1, "      "},
        {"wide above", kUtf8, ttSmart, true, {"\xE6\x9D\xB1\xE4\xBA\xAC word", ""}, 1, "     "},
        {"mark above",
         kUtf8,
         ttSmart,
         true,
         {"e\xCC\x81"
          "e\xCC\x81  x",
          ""},
         1,
         "    "},
        {"from inside a wide word",
         kUtf8,
         ttSmart,
         true,
         {"\xE6\x9D\xB1\xE4\xBA\xAC  x", "ab"},
         3,
         "ab    "},
        {"accented before the caret",
         kUtf8,
         ttSmart,
         true,
         {"ab  cd  ef", "\xC3\xA9"},
         3,
         "\xC3\xA9   "},
        {"wide before the caret",
         kUtf8,
         ttSmart,
         true,
         {"abcd  ef", "\xE6\x9D\xB1"},
         4,
         "\xE6\x9D\xB1    "},
        {"tab above", kUtf8, ttSmart, true, {"\xC3\xA9\tx", ""}, 1, "        "},
        {"fixed after a wide character",
         kUtf8,
         ttFixed,
         true,
         {"\xE6\x9D\xB1"},
         4,
         "\xE6\x9D\xB1      "},
        {"blanks over wide characters",
         kUtf8,
         ttSmart,
         false,
         {"ab  cd", "\xE6\x9D\xB1\xE4\xBA\xACxyz"},
         1,
         "    z"},
        {"1252 unchanged", kWindows1252, ttSmart, true, {"caf\xE9  (x)", ""}, 1, "      "},
        {"1252 fixed", kWindows1252, ttFixed, true, {"\xE6\x9D\xB1"}, 4, "\xE6\x9D\xB1     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor.SetEncoding(c.enc);
        Load(c.paras);
        Editor.SetTabType(c.type);
        Editor.SetInsertMode(c.insert);
        const auto Last = static_cast<std::int32_t>(c.paras.size());
        Editor.MoveCaretTo(Last, c.from, false);
        Editor.InsertTab();
        std::int16_t Len = 0;
        const char* T = Editor.GetPara(Last, Len);
        EXPECT_EQ(std::string(T, Len), c.after);
        EXPECT_TRUE(OnCharStart(*Editor.ParaList, Last, Editor.CaretCol));
    }
    Editor.SetInsertMode(true);
}

// Word steps in UTF-8: letters of every script belong to words, punctuation beyond ASCII parts
// them, and a step never stops inside a character.
TEST_F(EditorFixture, Utf8WordStepsTakeLettersOfEveryScript) {
    Editor.SetEncoding(kUtf8);
    // "été—hiver Москва, 東京 x"
    const std::string Line = "\xC3\xA9t\xC3\xA9\xE2\x80\x94hiver \xD0\x9C\xD0\xBE\xD1\x81\xD0"
                             "\xBA\xD0\xB2\xD0\xB0, \xE6\x9D\xB1\xE4\xBA\xAC x";
    Load({Line});
    const std::vector<std::int16_t> Starts = {1, 9, 15, 29, 36};
    for (std::size_t I = 1; I < Starts.size(); ++I) {
        Editor.WordRight(false);
        EXPECT_EQ(Editor.CaretCol, Starts[I]) << I;
    }
    for (std::size_t I = Starts.size() - 1; I > 0; --I) {
        Editor.WordLeft(false);
        EXPECT_EQ(Editor.CaretCol, Starts[I - 1]) << I;
    }
    // Deleting the word at the caret takes the letters and the blank after them.
    Editor.MoveCaretTo(1, 15, false);
    Editor.DeleteWord();
    EXPECT_EQ(Text(), "\xC3\xA9t\xC3\xA9\xE2\x80\x94hiver , \xE6\x9D\xB1\xE4\xBA\xAC x");
}
