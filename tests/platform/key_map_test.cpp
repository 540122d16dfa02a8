/*
 * Checks the translation of Qt key codes and modifiers into the Key and Shift numbers of
 * TVanKeyEvent, and the images compiled into the program. The key test runs a table of cases
 * through ToVanKeyEvent. The resource test reads pixels through Qt's ":/" paths, then loads the
 * marker strip again by name through LoadBitmapResource, so both routes must agree on its width
 * and face colour.
 */
#include "platform/key_map.h"
#include "platform/resources.h"

#include <QImage>
#include <gtest/gtest.h>

namespace vantel {
namespace {

TEST(KeyMap, KeysOfTheCommandTables) {
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vk;
        int shift;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Shift is a sum of bits: 2 for Shift, 4 for Ctrl, 8 for Alt, so Ctrl+Shift+Z gives 6. The
    // keypad modifier adds nothing to it, but turns the digit 5 into 0x65 instead of 0x35. An
    // unknown key gives 0.
    const Case cases[] = {
        {Qt::Key_A, none, 0x41, 0},
        {Qt::Key_Q, Qt::ControlModifier, 0x51, 4},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0x5A, 6},
        {Qt::Key_0, Qt::ControlModifier, 0x30, 4},
        {Qt::Key_9, none, 0x39, 0},
        // Ctrl+Shift+1 arrives as '!' on the usual layouts: it is still the digit key.
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0x31, 6},
        {Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, 0x30, 6},
        {Qt::Key_F1, none, 0x70, 0},
        {Qt::Key_F2, none, 0x71, 0},
        {Qt::Key_F12, Qt::AltModifier, 0x7B, 8},
        {Qt::Key_Left, none, 0x25, 0},
        {Qt::Key_Up, Qt::ShiftModifier, 0x26, 2},
        {Qt::Key_Right, Qt::ControlModifier, 0x27, 4},
        {Qt::Key_Down, none, 0x28, 0},
        {Qt::Key_Home, none, 0x24, 0},
        {Qt::Key_End, none, 0x23, 0},
        {Qt::Key_PageUp, none, 0x21, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 0x22, 4},
        {Qt::Key_Insert, Qt::ShiftModifier, 0x2D, 2},
        {Qt::Key_Delete, none, 0x2E, 0},
        {Qt::Key_Backspace, Qt::AltModifier, 0x08, 8},
        {Qt::Key_Tab, none, 0x09, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09, 2},
        {Qt::Key_Return, Qt::ControlModifier, 0x0D, 4},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D, 0},
        {Qt::Key_Escape, none, 0x1B, 0},
        {Qt::Key_Shift, Qt::ShiftModifier, 0x10, 2},
        {Qt::Key_Control, Qt::ControlModifier, 0x11, 4},
        {Qt::Key_Alt, Qt::AltModifier, 0x12, 8},
        {Qt::Key_CapsLock, none, 0x14, 0},
        {Qt::Key_NumLock, none, 0x90, 0},
        {Qt::Key_ScrollLock, none, 0x91, 0},
        {Qt::Key_5, Qt::KeypadModifier, 0x65, 0},
        {Qt::Key_Comma, none, 0xBC, 0},
        {Qt::Key_unknown, none, 0, 0},
    };
    for (const Case& c : cases) {
        const TVanKeyEvent e = ToVanKeyEvent(c.qt, c.mods);
        EXPECT_EQ(e.Key, c.vk) << std::hex << c.qt;
        EXPECT_EQ(e.Shift, c.shift) << std::hex << c.qt;
    }
}

TEST(Resources, MarkersAndLineSelectCursorAreCompiledIn) {
    // Runs before the first ":/" path is opened.
    InitResources();
    QImage markers(":/vantel/markers.xpm");
    // Stops here on a null image, which has no pixels to read below.
    ASSERT_FALSE(markers.isNull());
    EXPECT_EQ(markers.width(), 120);
    EXPECT_EQ(markers.height(), 12);
    // Glyph 3: raised border, light grey face, a black digit.
    const int x0 = 36;
    // The mask drops the alpha byte, leaving only RGB to compare. Glyphs are 12 pixels wide, so
    // glyph 3 starts at 3 * 12 = 36.
    EXPECT_EQ(markers.pixel(x0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(markers.pixel(x0 + 11, 11) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(markers.pixel(x0 + 1, 1) & 0xFFFFFF, 0xC0C0C0u);
    int black = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = x0; x < x0 + 12; ++x)
            black += (markers.pixel(x, y) & 0xFFFFFF) == 0;
    // Counted over the glyph's 144 pixels; a threshold leaves the digit's exact shape free.
    EXPECT_GT(black, 8);
    QImage cursor(":/vantel/line_select.xpm");
    ASSERT_FALSE(cursor.isNull());
    EXPECT_EQ(cursor.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(cursor.pixel(31, 0)), 255) << "the tip is the hot spot, top right";
    EXPECT_EQ(qAlpha(cursor.pixel(0, 31)), 0);
    const TVanBitmap b = LoadBitmapResource("MARKERS");
    EXPECT_EQ(b.Width, 120);
    EXPECT_EQ(b.Pixel(x0 + 1, 1) & 0xFFFFFF, 0xC0C0C0u);
    // An unknown name yields an empty bitmap.
    EXPECT_TRUE(LoadBitmapResource("NOSUCH").IsEmpty());
}

} // namespace
} // namespace vantel
