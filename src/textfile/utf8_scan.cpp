#include "textfile/utf8_scan.h"

#include <cstring>

namespace vantel {

namespace {

// The offset of the first byte of P[0..N) that does not begin a well-formed sequence lying
// whole in the range, or N. ASCII goes eight bytes at a time.
std::size_t ScanValid(const unsigned char* P, std::size_t N) {
    std::size_t i = 0;
    while (i < N) {
        if (i + 8 <= N) {
            std::uint64_t w;
            std::memcpy(&w, P + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (P[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code;
        const int n = DecodeUtf8(P + i, N - i, code);
        if (n == 0)
            return i;
        i += static_cast<std::size_t>(n);
    }
    return N;
}

// Whether P[0..N) (N < 4) could still become a well-formed sequence with more bytes.
bool IsPrefix(const unsigned char* P, std::size_t N) {
    unsigned char buf[4] = {0, 0x80, 0x80, 0x80};
    std::memcpy(buf, P, N);
    // The smallest continuation bytes that complete it are within each lead's allowed range
    // except after E0 and F0, whose second byte must be high enough.
    if (N >= 1 && buf[0] == 0xE0 && N < 2)
        buf[1] = 0xA0;
    if (N >= 1 && buf[0] == 0xF0 && N < 2)
        buf[1] = 0x90;
    char32_t code;
    return DecodeUtf8(buf, 4, code) > static_cast<int>(N);
}

} // namespace

void TUtf8Validator::Feed(const char* Data, std::size_t Len) {
    if (!FValid || Len == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(Data);
    std::size_t i = 0;
    if (FPendingLen > 0) {
        // Complete the sequence the last piece ended inside.
        while (FPendingLen < 4 && i < Len) {
            FPending[FPendingLen++] = p[i++];
            char32_t code;
            if (DecodeUtf8(FPending, FPendingLen, code) == static_cast<int>(FPendingLen)) {
                FPendingLen = 0;
                break;
            }
            if (!IsPrefix(FPending, FPendingLen)) {
                FValid = false;
                return;
            }
        }
        if (FPendingLen > 0)
            return; // the piece ended again inside the sequence
    }
    const std::size_t stop = i + ScanValid(p + i, Len - i);
    if (stop == Len)
        return;
    const std::size_t rest = Len - stop;
    if (rest < 4 && IsPrefix(p + stop, rest)) {
        std::memcpy(FPending, p + stop, rest);
        FPendingLen = rest;
        return;
    }
    FValid = false;
}

bool TUtf8Validator::Finish() {
    if (FPendingLen > 0)
        FValid = false;
    FPendingLen = 0;
    return FValid;
}

bool IsValidUtf8(std::string_view Bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    return ScanValid(p, Bytes.size()) == Bytes.size();
}

} // namespace vantel
