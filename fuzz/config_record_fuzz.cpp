// The configuration record from any 60 bytes: what the program uses after the limits is always
// in range, and writing it out and reading it back changes nothing more.

#include "shell/config.h"

#include "fuzz_check.h"
#include <algorithm>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace vantel;
    if (Size < vantel::ConfigRecSize)
        return 0;
    TConfigBytes bytes{};
    std::copy_n(Data, bytes.size(), bytes.begin());
    const TConfigRec defaults = DefaultConfig();
    const TConfigRec rec = LimitConfig(FromBytes(bytes), defaults);
    Check(rec.FontSize >= 1 && rec.FontSize <= 500);
    Check(rec.TabSize >= 0 && rec.TabSize <= 99);
    Check(rec.WrapColumn >= 0 && rec.WrapColumn <= 999);
    Check(rec.Height >= 1 && rec.Width >= 1);
    Check((rec.FontColor >> 24) == 0 && rec.FontStyle <= 0x0F);
    Check(rec.FontName.size() <= ConfigFontNameMax);
    Check(rec.FontName.find('\0') == std::string::npos);
    Check(LimitConfig(FromBytes(ToBytes(rec)), defaults) == rec);
    return 0;
}
