/*
 * Turns a Qt key and its modifier flags into the virtual-key code and modifier byte that the
 * command tables use. A key event is first unpacked into key and flags, and both then go through
 * the same two conversions. The key lookup tests ranges and special cases first and searches the
 * named table last, so the order of the tests decides the result for keys that fit more than one
 * rule.
 */
#include "platform/key_map.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace vantel {

// The flags combine by OR: Ctrl+Shift gives 4 | 2 = 6. Other Qt flags, such as Meta or the keypad
// flag, leave no trace in the byte.
TKeyModifiers ModifierByte(Qt::KeyboardModifiers Modifiers) {
    TKeyModifiers m = kmNone;
    if (Modifiers & Qt::ShiftModifier)
        m |= kmShift;
    if (Modifiers & Qt::ControlModifier)
        m |= kmCtrl;
    if (Modifiers & Qt::AltModifier)
        m |= kmAlt;
    return m;
}

namespace {

// clang-format off
constexpr std::array<std::pair<int, TVirtualKey>, 47> kNamedKeys{{
    {Qt::Key_Backspace, vkBack},   {Qt::Key_Tab, vkTab},          {Qt::Key_Backtab, vkTab},
    {Qt::Key_Return, vkReturn},    {Qt::Key_Enter, vkReturn},     {Qt::Key_Shift, vkShift},
    {Qt::Key_Control, vkControl},  {Qt::Key_Alt, vkMenu},         {Qt::Key_AltGr, vkMenu},
    {Qt::Key_Pause, vkPause},      {Qt::Key_CapsLock, vkCapital}, {Qt::Key_Escape, vkEscape},
    {Qt::Key_Space, vkSpace},      {Qt::Key_PageUp, vkPrior},     {Qt::Key_PageDown, vkNext},
    {Qt::Key_End, vkEnd},          {Qt::Key_Home, vkHome},        {Qt::Key_Left, vkLeft},
    {Qt::Key_Up, vkUp},            {Qt::Key_Right, vkRight},      {Qt::Key_Down, vkDown},
    {Qt::Key_Print, 0x2C},         {Qt::Key_Insert, vkInsert},    {Qt::Key_Delete, vkDelete},
    {Qt::Key_Menu, 0x5D},          {Qt::Key_NumLock, vkNumLock},  {Qt::Key_ScrollLock, vkScroll},
    {Qt::Key_Clear, 0x0C},
    // The punctuation keys of the US layout, by their unshifted and shifted characters.
    {Qt::Key_Semicolon, 0xBA},     {Qt::Key_Colon, 0xBA},         {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},          {Qt::Key_Comma, 0xBC},         {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},         {Qt::Key_Underscore, 0xBD},    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},       {Qt::Key_Slash, 0xBF},         {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},     {Qt::Key_AsciiTilde, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},     {Qt::Key_Backslash, 0xDC},     {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
}};

// Shift+digit on the usual layouts: the character Qt reports, by digit 0..9.
constexpr std::array<int, 10> kShiftedDigits{
    Qt::Key_ParenRight, Qt::Key_Exclam,  Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
    Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft,
};
// clang-format on

} // namespace

// Key_Asterisk shows how the order works: from the keypad it is 0x6A even with Shift held, with
// Shift elsewhere it is the digit 8, and with neither it matches nothing and gives 0.
TVirtualKey VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers) {
    const bool keypad = Modifiers & Qt::KeypadModifier;
    // Letters, digits and function keys are mapped by their distance from the first of the range,
    // so Key_C becomes vkA + 2.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<TVirtualKey>(vkA + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) {
        // With Num Lock on the keypad digits have their own codes (0x60..0x69).
        const int d = QtKey - Qt::Key_0;
        return static_cast<TVirtualKey>(keypad ? 0x60 + d : vk0 + d);
    }
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<TVirtualKey>(vkF1 + (QtKey - Qt::Key_F1));
    // This must come before the named table, where Key_Plus would give 0xBB, the main block's key,
    // instead of 0x6B. Keypad keys not listed here, such as Enter, go on to the later tests.
    if (keypad) {
        switch (QtKey) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            break;
        }
    }
    // The index in the array is the digit, so its order is part of the mapping: Key_Exclam stands
    // at index 1 and gives the digit 1.
    if (Modifiers & Qt::ShiftModifier) {
        for (int d = 0; d < 10; ++d)
            if (kShiftedDigits[d] == QtKey)
                return vkDigit(d);
    }
    if (QtKey == Qt::Key_Apostrophe || QtKey == Qt::Key_QuoteDbl)
        return 0xDE;
    if (QtKey == Qt::Key_BraceRight)
        return 0xDD;
    for (const auto& [qt, vk] : kNamedKeys)
        if (qt == QtKey)
            return vk;
    return 0;
}

TVanKeyEvent ToVanKeyEvent(int QtKey, Qt::KeyboardModifiers Modifiers) {
    return TVanKeyEvent{VirtualKeyOf(QtKey, Modifiers), ModifierByte(Modifiers)};
}

TVanKeyEvent ToVanKeyEvent(const QKeyEvent& Event) {
    return ToVanKeyEvent(Event.key(), Event.modifiers());
}

} // namespace vantel
