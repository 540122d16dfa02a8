// The command tables' stored form from any bytes. An input without a valid checksum is given one,
// so that the reader's parsing is what gets tested rather than the checksum.
// A stored form either reads (and then writes back to a form that reads to the same tables) or
// raises ETableStoreError leaving the processor as it was.

#include "keyboard/command_processor.h"
#include "keyboard/table_store.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace vantel;
    std::vector<std::uint8_t> stored(Data, Data + Size);
    // An input that ends in its own checksum is read as it is; any other is taken as the body and
    // given one.
    bool sealed = false;
    if (Size >= 4) {
        const std::vector<std::uint8_t> body(Data, Data + Size - 4);
        std::uint32_t tail = 0;
        for (int i = 0; i < 4; ++i)
            tail |= static_cast<std::uint32_t>(Data[Size - 4 + static_cast<std::size_t>(i)])
                    << (8 * i);
        sealed = Crc32(body) == tail;
    }
    if (!sealed) {
        const std::uint32_t crc = Crc32(stored);
        for (int i = 0; i < 4; ++i)
            stored.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    TVanCommandProcessor processor;
    ReadCommandTables(processor, MainWindowStoredTables());
    const std::vector<std::uint8_t> before = WriteCommandTables(processor);
    try {
        ReadCommandTables(processor, stored);
    } catch (const ETableStoreError&) {
        Check(WriteCommandTables(processor) == before);
        return 0;
    } catch (const ECmdProcessorError&) {
        // Another refusal of the processor's own (a table it cannot take): nothing to check.
        return 0;
    }
    const std::vector<std::uint8_t> again = WriteCommandTables(processor);
    TVanCommandProcessor second;
    ReadCommandTables(second, again);
    Check(WriteCommandTables(second) == again);
    return 0;
}
