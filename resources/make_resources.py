#!/usr/bin/env python3
"""Writes the editor's pictures as XPM files beside this script.

markers.xpm      the ten bookmark glyphs, 12 x 12 each, side by side (120 x 12): the digit in
                 black on a light grey square with a raised border.
line_select.xpm  the cursor over the left margin: an arrow pointing up and to the right, white
                 with a black outline, its hot spot in the top right corner (32 x 32).

Run it again after changing the art; the XPM files are what the build compiles in.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 digits.
DIGITS = [
    [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    [" ### ", "#   #", "    #", "  ## ", "    #", "#   #", " ### "],
    ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    [" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "],
    ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    [" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "],
]

GLYPH = 12


def markers():
    rows = []
    for y in range(GLYPH):
        row = []
        for i in range(10):
            for x in range(GLYPH):
                if y == 0 or x == 0:
                    c = "w"  # lit edges
                elif y == GLYPH - 1 or x == GLYPH - 1:
                    c = "d"  # shaded edges
                else:
                    c = "g"
                    dx, dy = x - 4, y - 2
                    if 0 <= dx < 5 and 0 <= dy < 7 and DIGITS[i][dy][dx] == "#":
                        c = "k"
                row.append(c)
        rows.append("".join(row))
    colours = {"w": "#FFFFFF", "d": "#808080", "g": "#C0C0C0", "k": "#000000"}
    return xpm("markers", 10 * GLYPH, GLYPH, colours, rows)


ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      X..X",
    "      X..X",
    "       XX",
]


def line_select():
    size = 32
    rows = [[" "] * size for _ in range(size)]
    for y, line in enumerate(ARROW):
        for x, c in enumerate(line):
            if c != " ":
                rows[y][size - 1 - x] = c  # mirrored: the tip at the top right corner
    colours = {"X": "#000000", ".": "#FFFFFF", " ": "None"}
    return xpm("line_select", size, size, colours, ["".join(r) for r in rows])


def xpm(name, w, h, colours, rows):
    out = ["/* XPM */", "static const char *%s[] = {" % name, '"%d %d %d 1",' % (w, h, len(colours))]
    out += ['"%s c %s",' % (k, v) for k, v in colours.items()]
    out += ['"%s",' % r for r in rows]
    out[-1] = out[-1].rstrip(",")
    out.append("};")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    with open(os.path.join(HERE, "markers.xpm"), "w") as f:
        f.write(markers())
    with open(os.path.join(HERE, "line_select.xpm"), "w") as f:
        f.write(line_select())
