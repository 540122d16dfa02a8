/*
 * Maps a refusal code to its fixed message text; rcDone and the clipboard code have no case, so
 * both yield the unknown-error text.
 */
#include "store/store_result.h"

namespace vantel {

const char* StoreResultMessage(std::uint16_t Code) {
    switch (Code) {
    case rcOutOfMemory:
        return MsgOutOfMemory;
    case rcTooManyParas:
        return MsgTooManyParas;
    case rcJoinTooLong:
        return MsgJoinTooLong;
    case rcTextTooLarge:
        return MsgTextTooLarge;
    case rcParaTooLong:
        return MsgParaTooLong;
    default:
        return MsgUnknownError;
    }
}

} // namespace vantel
