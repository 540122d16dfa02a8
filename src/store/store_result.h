#pragma once

#include <cstdint>

namespace vantel {

// Result codes of the operations that can be refused; 0 means done. The store never raises for
// these; the editor turns a code into the message shown.
enum : std::uint16_t {
    rcDone = 0,
    rcOutOfMemory = 263,       // a text block could not be allocated
    rcClipboardTooLarge = 264, // the editor's own: clipboard region too large
    rcTooManyParas = 265,      // the paragraph limit would be exceeded
    rcJoinTooLong = 266,       // joining two paragraphs would exceed a limit
    rcTextTooLarge = 267,      // the text size limit would be exceeded
    rcParaTooLong = 268,       // the paragraph length limit would be exceeded
};

// The messages of the store's codes, and of any code no one knows ("Unknown Error condition").
// Code 264 belongs to the editor, which has its own text for it; here it is unknown too.
const char* StoreResultMessage(std::uint16_t Code);

inline constexpr const char* MsgOutOfMemory = "insufficient memory for requested operation";
inline constexpr const char* MsgTooManyParas =
    "Current operation will exceed the maximum number of allowed paragraphs";
inline constexpr const char* MsgJoinTooLong =
    "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size";
inline constexpr const char* MsgTextTooLarge =
    "Current operation will exceed the maximum editor text size";
inline constexpr const char* MsgParaTooLong =
    "Current operation will exceed the maximum paragraph size";
inline constexpr const char* MsgUnknownError = "Unknown Error condition";

} // namespace vantel
