// The text reader on any bytes, fed in pieces whose sizes the input chooses, into a text store
// with small limits. Beyond the sanitizers' checks: a load the report calls exact saves back to
// the very bytes it read, and a paste of the same bytes holds no NUL and no lone CR.

#include "store/para_list.h"
#include "textfile/text_format.h"

#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace vantel;
    if (Size < 2)
        return 0;
    // The first two bytes choose the paragraph limit and the piece size.
    const auto limit = static_cast<std::int16_t>(1 + Data[0] % 64);
    const std::size_t piece = 1 + Data[1] % 97;
    const std::string_view bytes(reinterpret_cast<const char*>(Data) + 2, Size - 2);

    TParaList list(nullptr, 8192, false);
    list.SetParaLengthLimit(limit);
    list.SetParaLimit(200);
    TParaListSink sink(list, false);
    TTextReader reader(sink, {limit, false});
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        reader.Feed(bytes.data() + i, std::min(piece, bytes.size() - i));
    const TLoadReport report = reader.Finish();
    Check(report.Bytes == static_cast<std::int64_t>(bytes.size()));
    Check(report.Incomplete() == (report.LinesRefused > 0 || report.LinesCutAtNul > 0));

    const std::string saved =
        FormatText(list, report.LineEnd, report.Utf8Bom, !report.NoFinalLineEnd);
    if (report.Silent())
        Check(saved == bytes);

    std::size_t nuls = 0;
    const std::string pasted = PastedText(bytes, nuls);
    Check(pasted.find('\0') == std::string::npos);
    for (std::size_t i = 0; i < pasted.size(); ++i)
        if (pasted[i] == '\r')
            Check(i + 1 < pasted.size() && pasted[i + 1] == '\n');
    return 0;
}
