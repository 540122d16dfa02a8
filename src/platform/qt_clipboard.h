#pragma once

// The system clipboard for one editor: CR LF inside the editor, "\n" outside, and the bytes
// turned into characters and back through the document's encoding.

#include "editor/clipboard.h"
#include "editor/text_encoding.h"

#include <functional>

namespace vantel {

class TQtClipboard final : public TClipboard {
public:
    // Encoding: the document's encoding at the moment of the copy or paste.
    explicit TQtClipboard(std::function<TTextEncoding()> Encoding)
        : FEncoding(std::move(Encoding)) {}
    // Selection: the X11 primary selection (the text last selected with the mouse) in place of
    // the clipboard; where the system has none, the clipboard object is inert.
    TQtClipboard(std::function<TTextEncoding()> Encoding, bool Selection)
        : FEncoding(std::move(Encoding)), FSelection(Selection) {}

    bool SetText(const std::string& Text) override;
    std::optional<std::string> GetText() const override;

private:
    std::function<TTextEncoding()> FEncoding;
    bool FSelection = false;
};

} // namespace vantel
