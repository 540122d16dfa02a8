#pragma once

// The text metrics of the font the editor draws in. The editor never measures text: a column is
// CharWidth pixels, a line LineHeight pixels, both taken from these numbers.

namespace vantel {

struct TTextMetrics {
    int AveCharWidth = 1;
    int Height = 0;
    int ExternalLeading = 0;
};

class TFontMetrics {
public:
    virtual ~TFontMetrics() = default;

    // Metrics of the editor's current fixed-pitch font on the window's device.
    virtual TTextMetrics GetTextMetrics() const = 0;
};

} // namespace vantel
