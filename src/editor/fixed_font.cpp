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
        Font_.Name = FixedFontList().front();
}

void TVanFixedFont::Changed() {
    if (OnChange)
        OnChange();
}

void TVanFixedFont::SetColor(TColor Value) {
    Font_.Color = Value;
    Changed();
}

void TVanFixedFont::SetName(const std::string& Value) {
    if (!IsFixedFont(Value))
        return;
    Font_.Name = Value;
    Changed();
}

void TVanFixedFont::SetSize(int Value) {
    Font_.Size = Value;
    Changed();
}

void TVanFixedFont::SetStyle(TFontStyles Value) {
    Font_.Style = Value;
    Changed();
}

void TVanFixedFont::Assign(const TVanPersistent* Source) {
    // Built aside and copied in only at the end, so a refused source leaves the font as it was.
    TFont temp;
    if (auto* fixed = dynamic_cast<const TVanFixedFont*>(Source)) {
        temp = fixed->Font_;
    } else if (auto* font = dynamic_cast<const TFont*>(Source)) {
        temp = *font;
        if (!IsFixedFont(temp.Name))
            throw EInvalidFixedFont();
    } else {
        throw EInvalidFontParam();
    }
    if (!IsFixedFont(temp.Name))
        temp.Name = Font_.Name;
    Font_ = temp;
    Changed();
}

TVanColors::TVanColors(TColor DefaultTextColor, TColor DefaultBackColor)
    : BackColor_(DefaultBackColor), TextColor_(DefaultTextColor), DefBack_(DefaultBackColor),
      DefText_(DefaultTextColor) {}

void TVanColors::Changed() {
    if (OnChange)
        OnChange();
}

void TVanColors::SetBackColor(TColor Value) {
    if (Value == BackColor_)
        return;
    if (Value != DefBack_)
        UseDefault_ = false;
    BackColor_ = Value;
    Changed();
}

void TVanColors::SetTextColor(TColor Value) {
    if (Value == TextColor_)
        return;
    if (Value != DefText_)
        UseDefault_ = false;
    TextColor_ = Value;
    Changed();
}

void TVanColors::SetUseDefault(bool Value) {
    UseDefault_ = Value;
    if (Value) {
        BackColor_ = DefBack_;
        TextColor_ = DefText_;
    }
    Changed();
}

void TVanColors::Assign(const TVanPersistent* Source) {
    auto* other = dynamic_cast<const TVanColors*>(Source);
    if (!other)
        throw EInvalidColorsParam();
    SetBackColor(other->BackColor_);
    SetTextColor(other->TextColor_);
}

} // namespace vantel
