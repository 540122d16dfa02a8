#pragma once

// The system clipboard as plain 8-bit text. Inside the editor a copied block is bytes of the
// editor's character set with CR LF between paragraphs; the platform converts at its boundary.

#include <optional>
#include <string>

namespace vantel {

class TClipboard {
public:
    virtual ~TClipboard() = default;

    // Replaces the clipboard's contents by Text. False when the clipboard could not take it.
    virtual bool SetText(const std::string& Text) = 0;
    // The clipboard's plain text, or nothing when it holds none.
    virtual std::optional<std::string> GetText() const = 0;
};

} // namespace vantel
