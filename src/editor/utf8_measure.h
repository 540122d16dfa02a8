#pragma once

// How UTF-8 text takes screen cells, for the store's wrapping and display columns: grapheme
// clusters of one or two cells, tabs to the next stop; a wide cluster that does not fit the room
// left on a line goes to the next one. The clusters and their cells are the text encoding's;
// this measure only finds them faster on the paths that typing into wrapped text takes.

#include "store/text_measure.h"

namespace vantel {

// The one measure of every UTF-8 document (the store compares it by address).
const TTextMeasure& Utf8Measure();

} // namespace vantel
