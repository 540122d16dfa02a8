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

    bool SetText(const std::string& Text) override;
    std::optional<std::string> GetText() const override;

private:
    std::function<TTextEncoding()> FEncoding;
};

} // namespace vantel
