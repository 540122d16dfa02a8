#pragma once

// The editor's font and its highlight colour pair. Everything the editor shows is drawn in one
// fixed-pitch face on a grid of equal cells, so the font refuses every face that is not fixed
// pitch. The font here is a description; the platform turns it into a real font and measures it.

#include "editor/canvas.h"
#include "store/van_exception.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantel {

// The families the system reports as fixed pitch, in the order it enumerates them. The platform
// fills the list once at start-up (before the first editor is made); it stays until exit.
std::vector<std::string>& FixedFontList();
// True for a face that equals an entry of FixedFontList exactly (case-sensitive).
bool IsFixedFont(std::string_view Name);

class EFixedFontError : public EVanException {
public:
    using EVanException::EVanException;
};

class EInvalidFixedFont : public EFixedFontError {
public:
    EInvalidFixedFont() : EFixedFontError("Invalid font assignment. Font must be a fixed font") {}
};

class EInvalidFontParam : public EFixedFontError {
public:
    EInvalidFontParam()
        : EFixedFontError("Invalid font assignemnt. Font must be a TFont or TVanFixedFont") {}
};

// Anything that can be the source of an Assign.
class TVanPersistent {
public:
    virtual ~TVanPersistent() = default;
};

using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// A platform font as the editor layer knows it: a face, a size in points, a style and a colour.
class TFont : public TVanPersistent {
public:
    std::string Name;
    int Size = 10;
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    friend bool operator==(const TFont& a, const TFont& b) {
        return a.Name == b.Name && a.Size == b.Size && a.Style == b.Style && a.Color == b.Color;
    }
};

class TVanFixedFont : public TVanPersistent {
public:
    // Platform defaults, face = the first entry of FixedFontList (empty when there is none).
    TVanFixedFont();

    const TFont& Font() const { return FFont; }

    TColor Color() const { return FFont.Color; }
    const std::string& Name() const { return FFont.Name; }
    int Size() const { return FFont.Size; }
    TFontStyles Style() const { return FFont.Style; }

    void SetColor(TColor Value);
    // A face that is not in FixedFontList is ignored without an error.
    void SetName(const std::string& Value);
    void SetSize(int Value);
    void SetStyle(TFontStyles Value);

    // From another TVanFixedFont or a TFont with a fixed-pitch face. Raises EInvalidFixedFont for
    // a proportional TFont and EInvalidFontParam for any other source; the font is then unchanged.
    void Assign(const TVanPersistent* Source);

    // Fired after every change; the editor re-measures itself from it.
    std::function<void()> OnChange;

private:
    void Changed();

    TFont FFont;
};

class TVanColors : public TVanPersistent {
public:
    TVanColors(TColor DefaultTextColor, TColor DefaultBackColor);

    TColor BackColor() const { return FBackColor; }
    TColor TextColor() const { return FTextColor; }
    bool UseDefault() const { return FUseDefault; }
    TColor DefaultBackColor() const { return FDefBack; }
    TColor DefaultTextColor() const { return FDefText; }

    void SetBackColor(TColor Value);
    void SetTextColor(TColor Value);
    void SetUseDefault(bool Value);
    // From another TVanColors: back colour first, then text colour, through the setters. Any
    // other source raises EInvalidColorsParam.
    void Assign(const TVanPersistent* Source);

    std::function<void()> OnChange;

private:
    void Changed();

    TColor FBackColor;
    TColor FTextColor;
    bool FUseDefault = true;
    TColor FDefBack;
    TColor FDefText;
};

// Raised when a TVanColors is assigned from something that is not a colour pair.
class EInvalidColorsParam : public EVanException {
public:
    EInvalidColorsParam() : EVanException("Cannot assign to a TVanColors") {}
};

} // namespace vantel
