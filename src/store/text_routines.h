#pragma once

#include <cstddef>
#include <cstdint>

// Routines on 8-bit character buffers of known length and on line start tables, shared by the
// paragraph node, the wrapping and the editor. They fix three rules the whole editor depends on:
// what a blank is (IsWhiteSpace), how tabs expand to display columns (ColumnOfIndex,
// IndexOfColumn) and where a wrapped line breaks (FindLineBreak).
//
// None of them checks its buffers: callers guarantee the lengths, the room for an insertion
// and offsets inside the text. A paragraph's text has no terminator after it. Lengths and offsets
// are 16-bit unsigned, offsets 0-based, positions and display columns 1-based. TabSize is 1 to 255.

namespace vantel {

// A blank (32) or a tab (9); nothing else, not CR, LF or NUL.
constexpr bool IsWhiteSpace(char Ch) {
    return Ch == ' ' || Ch == '\t';
}

// True when one of the first Len bytes of S is a tab; a NUL does not stop the scan.
bool HasTab(const char* S, std::uint16_t Len);

// The column where the last of the first Count characters of S ends (0 for Count 0); stops
// early at a NUL.
std::uint16_t ColumnOfIndex(const char* S, std::uint16_t Count, std::uint8_t TabSize);

// The position (from 1) of the first character whose span reaches display column Column, or the
// position after the text when its Len characters (or those before a NUL) end first.
std::uint16_t IndexOfColumn(const char* S, std::uint16_t Len, std::uint16_t Column,
                            std::uint8_t TabSize);

// S is the start of a line, Len the characters from there to the end of the text, Col (at most
// Len) the offset of the first character that does not fit. The result is where the next
// wrapped line starts: after the last blank run or hyphen at or before Col, or S + Col when
// there is none. Always after S.
const char* FindLineBreak(const char* S, std::uint16_t Len, std::uint16_t Col);

// Table points at entry 1 of a line start table (entry i is Table[i - 1]). The result is the
// largest i <= Count with entry i <= Pos - 1 (unsigned), or 0 when there is none.
std::uint16_t FindLineInTable(const std::uint16_t* Table, std::uint16_t Count, std::uint16_t Pos);

// Length of the longest prefix of at most MaxLen characters that ends with a blank or tab, or
// MaxLen when there is none.
std::uint16_t FindBreakLength(const char* S, std::uint16_t MaxLen);

// Characters up to and including the first LF among the first Len bytes, or Len when there is
// none (0 for Len 0). CR is not a line end here. The length is 32-bit so that a long pasted text
// can be cut into lines in one pass.
std::uint32_t LineFeedLength(const char* S, std::uint32_t Len);

// Dest holds DestLen characters and has room for Count more: inserts the Count characters of Src
// at offset Pos0. Nothing changes when Count is 0 or Pos0 > DestLen.
char* InsertBytes(char* Dest, const char* Src, std::uint16_t DestLen, std::uint16_t Count,
                  std::uint16_t Pos0);

// Removes Count characters at offset Pos0 of the Len characters of S, the rest moving down.
void DeleteBytes(char* S, std::uint16_t Len, std::uint16_t Count, std::uint16_t Pos0);

// Extends S with Ch (with blanks) to Len characters and terminates it; S is unchanged when it is
// already Len characters or longer.
char* PadRight(char* S, char Ch, std::uint16_t Len);
char* PadWithBlanks(char* S, std::uint16_t Len);

// Overlap-safe block copies. Both are std::memmove: the wide-move variant is kept as a name so
// that callers still say where a block of 1024 bytes or more is moved.
void MoveBytes(const void* Src, void* Dst, std::size_t Count);
void FastMoveBytes(const void* Src, void* Dst, std::size_t Count);

} // namespace vantel
