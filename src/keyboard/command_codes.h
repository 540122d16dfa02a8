#pragma once

// Command codes, the key modifier byte and the key event the translator takes. Header only, so the
// editor can include it without anything else of the keyboard layer.

#include <cstdint>

namespace vantel {

// A command code: 0..75 the named commands, 249 the editor's character insertion, 252..255 results
// of the translator, 256 and above user commands handed to the editor's OnUserCommand.
using TCommandCode = std::uint16_t;

// clang-format off
inline constexpr TCommandCode ccNone           = 0;
inline constexpr TCommandCode ccBack           = 1;
inline constexpr TCommandCode ccBotOfPage      = 2;
inline constexpr TCommandCode ccBotRightCell   = 3;
inline constexpr TCommandCode ccCompleteDate   = 4;
inline constexpr TCommandCode ccCompleteTime   = 5;
inline constexpr TCommandCode ccCopy           = 6;
inline constexpr TCommandCode ccCtrlChar       = 7;
inline constexpr TCommandCode ccCut            = 8;
inline constexpr TCommandCode ccDec            = 9;
inline constexpr TCommandCode ccDel            = 10;
inline constexpr TCommandCode ccDelBol         = 11;
inline constexpr TCommandCode ccDelEol         = 12;
inline constexpr TCommandCode ccDelLine        = 13;
inline constexpr TCommandCode ccDelWord        = 14;
inline constexpr TCommandCode ccDown           = 15;
inline constexpr TCommandCode ccEnd            = 16;
inline constexpr TCommandCode ccExtendDown     = 17;
inline constexpr TCommandCode ccExtendEnd      = 18;
inline constexpr TCommandCode ccExtendHome     = 19;
inline constexpr TCommandCode ccExtendLeft     = 20;
inline constexpr TCommandCode ccExtendPgDn     = 21;
inline constexpr TCommandCode ccExtendPgUp     = 22;
inline constexpr TCommandCode ccExtendRight    = 23;
inline constexpr TCommandCode ccExtendUp       = 24;
inline constexpr TCommandCode ccExtBotOfPage   = 25;
inline constexpr TCommandCode ccExtFirstPage   = 26;
inline constexpr TCommandCode ccExtLastPage    = 27;
inline constexpr TCommandCode ccExtTopOfPage   = 28;
inline constexpr TCommandCode ccExtWordLeft    = 29;
inline constexpr TCommandCode ccExtWordRight   = 30;
inline constexpr TCommandCode ccFirstPage      = 31;
inline constexpr TCommandCode ccGotoMarker0    = 32;
inline constexpr TCommandCode ccGotoMarker1    = 33;
inline constexpr TCommandCode ccGotoMarker2    = 34;
inline constexpr TCommandCode ccGotoMarker3    = 35;
inline constexpr TCommandCode ccGotoMarker4    = 36;
inline constexpr TCommandCode ccGotoMarker5    = 37;
inline constexpr TCommandCode ccGotoMarker6    = 38;
inline constexpr TCommandCode ccGotoMarker7    = 39;
inline constexpr TCommandCode ccGotoMarker8    = 40;
inline constexpr TCommandCode ccGotoMarker9    = 41;
inline constexpr TCommandCode ccHome           = 42;
inline constexpr TCommandCode ccInc            = 43;
inline constexpr TCommandCode ccIns            = 44;
inline constexpr TCommandCode ccLastPage       = 45;
inline constexpr TCommandCode ccLeft           = 46;
inline constexpr TCommandCode ccNewLine        = 47;
inline constexpr TCommandCode ccNextPage       = 48;
inline constexpr TCommandCode ccPageLeft       = 49;
inline constexpr TCommandCode ccPageRight      = 50;
inline constexpr TCommandCode ccPaste          = 51;
inline constexpr TCommandCode ccPrevPage       = 52;
inline constexpr TCommandCode ccRedo           = 53;
inline constexpr TCommandCode ccRestore        = 54;
inline constexpr TCommandCode ccRight          = 55;
inline constexpr TCommandCode ccScrollDown     = 56;
inline constexpr TCommandCode ccScrollUp       = 57;
inline constexpr TCommandCode ccSetMarker0     = 58;
inline constexpr TCommandCode ccSetMarker1     = 59;
inline constexpr TCommandCode ccSetMarker2     = 60;
inline constexpr TCommandCode ccSetMarker3     = 61;
inline constexpr TCommandCode ccSetMarker4     = 62;
inline constexpr TCommandCode ccSetMarker5     = 63;
inline constexpr TCommandCode ccSetMarker6     = 64;
inline constexpr TCommandCode ccSetMarker7     = 65;
inline constexpr TCommandCode ccSetMarker8     = 66;
inline constexpr TCommandCode ccSetMarker9     = 67;
inline constexpr TCommandCode ccTab            = 68;
inline constexpr TCommandCode ccTableEdit      = 69;
inline constexpr TCommandCode ccTopLeftCell    = 70;
inline constexpr TCommandCode ccTopOfPage      = 71;
inline constexpr TCommandCode ccUndo           = 72;
inline constexpr TCommandCode ccUp             = 73;
inline constexpr TCommandCode ccWordLeft       = 74;
inline constexpr TCommandCode ccWordRight      = 75;

inline constexpr TCommandCode ccLastNamed      = ccWordRight;

inline constexpr TCommandCode ccChar           = 249; // insert the typed character (editor's own)
inline constexpr TCommandCode ccUnbound        = 252; // not bound: handle as an ordinary key
inline constexpr TCommandCode ccSequenceFailed = 254; // a first key was pending, no sequence matched
inline constexpr TCommandCode ccAwaitSecondKey = 255; // first key of a sequence taken; wait
inline constexpr TCommandCode ccUserFirst      = 256; // user commands, passed to OnUserCommand
// clang-format on

// The key modifier byte: the keys held down at the time of the event.
using TKeyModifiers = std::uint8_t;
inline constexpr TKeyModifiers kmNone = 0;
inline constexpr TKeyModifiers kmShift = 2;
inline constexpr TKeyModifiers kmCtrl = 4;
inline constexpr TKeyModifiers kmAlt = 8;
// In Shift2 only: the second key is accepted with no modifier or with Ctrl alone.
inline constexpr TKeyModifiers kmPlainOrCtrl = 128;

// A key-down event as the translator sees it: the virtual-key code (only its low 8 bits count) and
// the modifier byte taken from the keyboard state at the time of the event.
struct TVanKeyEvent {
    std::uint16_t Key = 0;
    TKeyModifiers Shift = kmNone;
};

} // namespace vantel
