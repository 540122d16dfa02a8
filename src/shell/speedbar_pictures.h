#pragma once

#include <QIcon>
#include <QPixmap>

namespace vantel {

// The speed buttons in speedbar order: 0 Exit, 1 New, 2 Open, 3 Save, 4 Print, 5 Undo, 6 Redo,
// 7 Cut, 8 Copy, 9 Paste, 10 Search, 11 Repeat search, 12 Cascade, 13 Tile, 14 Next, 15 Split.
inline constexpr int SpeedButtonCount = 16;

// A picture of 18 by 18 pixels, drawn in code. The disabled look is the same shape embossed in
// grey, so that a disabled button still shows what it would do.
QPixmap SpeedButtonPicture(int index, bool enabled = true);

// Both looks in one icon, for a tool button.
QIcon SpeedButtonIcon(int index);

// The program's window icon.
QIcon VantelIcon();

} // namespace vantel
