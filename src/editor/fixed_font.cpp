/*
 * Guards the font face against a process-wide list of accepted families and keeps a colour pair
 * that knows whether it follows its defaults. Setters store a value and then notify the owner
 * through an optional callback. The list must be filled before a font is constructed, because the
 * constructor takes its first entry.
 */
#include "editor/fixed_font.h"

#include <algorithm>

namespace vantel {

std::vector<std::string>& FixedFontList() {
    static std::vector<std::string> list;
    return list;
}

bool IsFixedFont(std::string_view Name) {
    const auto& list = FixedFontList();
    return std::find(list.begin(), list.end(), Name) != list.end();
}

TVanFixedFont::TVanFixedFont() {
    if (!FixedFontList().empty())
        FFont.Name = FixedFontList().front();
}

void TVanFixedFont::Changed() {
    if (OnChange)
        OnChange();
}

// Fires even when the value is the same, as do the size and style setters.
void TVanFixedFont::SetColor(TColor Value) {
    FFont.Color = Value;
    Changed();
}

void TVanFixedFont::SetName(const std::string& Value) {
    if (!IsFixedFont(Value))
        return;
    FFont.Name = Value;
    Changed();
}

void TVanFixedFont::SetSize(int Value) {
    FFont.Size = Value;
    Changed();
}

void TVanFixedFont::SetStyle(TFontStyles Value) {
    FFont.Style = Value;
    Changed();
}

void TVanFixedFont::Assign(const TVanPersistent* Source) {
    // Built aside and copied in only at the end, so a refused source leaves the font as it was.
    TFont temp;
    // A null source fails both casts and raises EInvalidFontParam.
    if (auto* fixed = dynamic_cast<const TVanFixedFont*>(Source)) {
        temp = fixed->FFont;
    } else if (auto* font = dynamic_cast<const TFont*>(Source)) {
        temp = *font;
        if (!IsFixedFont(temp.Name))
            throw EInvalidFixedFont();
    } else {
        throw EInvalidFontParam();
    }
    // Only a TVanFixedFont can get here with an unlisted face, such as an empty one; its size,
    // style and colour are still taken.
    if (!IsFixedFont(temp.Name))
        temp.Name = FFont.Name;
    FFont = temp;
    Changed();
}

TVanColors::TVanColors(TColor DefaultTextColor, TColor DefaultBackColor)
    : FBackColor(DefaultBackColor), FTextColor(DefaultTextColor), FDefBack(DefaultBackColor),
      FDefText(DefaultTextColor) {}

void TVanColors::Changed() {
    if (OnChange)
        OnChange();
}

void TVanColors::SetBackColor(TColor Value) {
    if (Value == FBackColor)
        return;
    // Leaving the default clears the flag, but setting the default colour again does not restore
    // it.
    if (Value != FDefBack)
        FUseDefault = false;
    FBackColor = Value;
    Changed();
}

void TVanColors::SetTextColor(TColor Value) {
    if (Value == FTextColor)
        return;
    if (Value != FDefText)
        FUseDefault = false;
    FTextColor = Value;
    Changed();
}

void TVanColors::SetUseDefault(bool Value) {
    FUseDefault = Value;
    if (Value) {
        // Written directly so that OnChange fires once, not once per colour.
        FBackColor = FDefBack;
        FTextColor = FDefText;
    }
    Changed();
}

void TVanColors::Assign(const TVanPersistent* Source) {
    auto* other = dynamic_cast<const TVanColors*>(Source);
    if (!other)
        throw EInvalidColorsParam();
    // Each setter may fire OnChange, and compares with this object's own defaults, which are not
    // copied.
    SetBackColor(other->FBackColor);
    SetTextColor(other->FTextColor);
}

} // namespace vantel
