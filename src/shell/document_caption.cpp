/*
 * Builds a window caption by splitting a path at its last slash; a path with no name after it
 * stays whole.
 */
#include "shell/document_caption.h"

namespace vantel {

QString DocumentCaption(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || slash == path.size() - 1)
        return path;
    // For "/notes.txt" the part before the slash is empty, so the root is written out.
    const QString folder = slash == 0 ? QString("/") : path.left(slash);
    return path.mid(slash + 1) + QString::fromUtf8(" \u2014 ") + folder;
}

} // namespace vantel
