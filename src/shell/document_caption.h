#pragma once

#include <QString>

namespace vantel {

// The caption of an editor window: the file's name first and its folder after it
// ("notes.txt — /home/u/doc"), so that minimised, tiled and tabbed windows can be told apart by
// what shows of them. An untitled document ("NONAME1") is shown as it is.
QString DocumentCaption(const QString& path);

} // namespace vantel
