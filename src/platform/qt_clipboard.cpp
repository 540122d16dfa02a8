#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace vantel {

namespace {

QClipboard::Mode ModeOf(bool Selection) {
    return Selection ? QClipboard::Selection : QClipboard::Clipboard;
}

} // namespace

bool TQtClipboard::SetText(const std::string& Text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || (FSelection && !cb->supportsSelection()))
        return false;
    const TTextEncoding enc = FEncoding();
    QString s;
    s.reserve(static_cast<qsizetype>(Text.size()));
    for (std::size_t i = 0; i < Text.size();) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            ++i;
            continue;
        }
        const TCharUnit u = enc.Decode(Text, i);
        const char32_t cp = enc.TextCode(u);
        // An invalid byte travels as a lone surrogate (QString holds one; fromUcs4 would not).
        if (cp >= 0xD800 && cp <= 0xDFFF)
            s.append(QChar(static_cast<char16_t>(cp)));
        else
            s.append(QString::fromUcs4(&cp, 1));
        i += u.Length;
    }
    cb->setText(s, ModeOf(FSelection));
    return true;
}

std::optional<std::string> TQtClipboard::GetText() const {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || (FSelection && !cb->supportsSelection()))
        return std::nullopt;
    const QString s = cb->text(ModeOf(FSelection));
    if (s.isNull())
        return std::nullopt;
    const TTextEncoding enc = FEncoding();
    std::string out;
    out.reserve(std::size_t(s.size()) + 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t cp = s.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s.at(i).unicode(), s.at(i + 1).unicode());
            ++i;
        }
        if (cp == U'\n') {
            // A CR LF already there stays one line end.
            if (out.empty() || out.back() != '\r')
                out.push_back('\r');
            out.push_back('\n');
            continue;
        }
        // A character the document's encoding cannot hold becomes a question mark: the text
        // keeps its length and shape, and nothing unreadable enters the document.
        if (!enc.AppendText(cp, out))
            out.push_back('?');
    }
    return out;
}

} // namespace vantel
