#include "textfile/utf8_scan.h"

#include <cstring>

namespace vantel {

namespace {

// The offset of the first byte of P[0..N) that does not begin a well-formed sequence lying
// whole in the range, or N. Runs of ASCII go eight bytes at a time, and a word that holds a byte
// above 127 is left at that byte; the sequences are checked inline. A file of prose in a script
// beyond ASCII has such a byte every few characters, so this loop is most of what loading it
// costs on top of the plain 8-bit read.
// Per lead byte: the sequence's length (0: no lead) and the range its second byte must lie in,
// which is where overlong forms, surrogates and values beyond U+10FFFF are told apart.
struct TLeadTable {
    std::uint8_t Len[256] = {};
    std::uint8_t Lo[256] = {};
    std::uint8_t Hi[256] = {};
    constexpr TLeadTable() {
        for (int b = 0; b < 0x80; ++b)
            Len[b] = 1;
        for (int b = 0xC2; b <= 0xF4; ++b) {
            Len[b] = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            Lo[b] = 0x80;
            Hi[b] = 0xBF;
        }
        Lo[0xE0] = 0xA0;
        Hi[0xED] = 0x9F;
        Lo[0xF0] = 0x90;
        Hi[0xF4] = 0x8F;
    }
};
constexpr TLeadTable kLead;

std::size_t ScanValid(const unsigned char* P, std::size_t N) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    while (i < N) {
        if (i + 8 <= N) {
            std::uint64_t w;
            std::memcpy(&w, P + i, 8);
            const std::uint64_t high = w & kHigh;
            if (high == 0) {
                i += 8;
                continue;
            }
            i += static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
        } else if (P[i] < 0x80) {
            ++i;
            continue;
        }
        const unsigned b = P[i];
        const unsigned len = kLead.Len[b];
        if (len < 2 || i + len > N)
            return i;
        // The second byte within the lead's range, the others continuation bytes: checked
        // together, so that the length of the sequence costs no branch.
        const unsigned c1 = P[i + 1];
        bool ok = c1 >= kLead.Lo[b] && c1 <= kLead.Hi[b];
        const unsigned c2 = len > 2 ? P[i + 2] : 0x80;
        const unsigned c3 = len > 3 ? P[i + 3] : 0x80;
        ok &= ((c2 & 0xC0) == 0x80) & ((c3 & 0xC0) == 0x80);
        if (!ok)
            return i;
        i += len;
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
