#pragma once

// The one table from Qt's keys and modifiers to the virtual-key codes and the modifier byte the
// command tables are written in.

#include "keyboard/command_codes.h"
#include "keyboard/virtual_keys.h"

#include <Qt>

class QKeyEvent;

namespace vantel {

// Shift 2, Ctrl 4, Alt 8.
TKeyModifiers ModifierByte(Qt::KeyboardModifiers Modifiers);

// The virtual-key code of a Qt key, or 0 for a key the tables cannot name. Shifted digits of the
// usual layouts (Shift+1 arrives as '!') map back to their digit key, so Ctrl+Shift+1 is the
// digit 1 with Ctrl and Shift, as the tables expect.
TVirtualKey VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers);

// Both at once; Key is 0 when the key has no virtual-key code.
TVanKeyEvent ToVanKeyEvent(int QtKey, Qt::KeyboardModifiers Modifiers);
TVanKeyEvent ToVanKeyEvent(const QKeyEvent& Event);

} // namespace vantel
