#pragma once

// Chains reversed as text. A chain written as the routine writes it, " c" for
// each code 0 to 7, is reversed and turned byte by byte: the codes' order
// flips and each digit's bit 2 (0 and 4, 1 and 5, 2 and 6, 3 and 7). This
// gives the bytes that reading the codes, reversing them and writing them
// would give.
#include <cstddef>

#include "shell/TokenReader.h"

namespace chain::chain_text {

// The first offset at or after from (rounded down to an even one) where text
// stops being " c" pairs of a space and a digit 0 to 7: a space at every even
// offset, a digit at every odd one. Scans whole 16-byte blocks, so up to 15
// bytes past the byte that stops it must be readable.
std::size_t PairsEnd(const char* text, std::size_t from) noexcept;
// The same, byte by byte: for targets without SSE2, and as the twin the
// tests hold the other to.
std::size_t PairsEndPortable(const char* text, std::size_t from) noexcept;
#if defined(CONTOURFLIP_AVX2)
// The same with AVX2 (32 bytes a block, up to 31 past the stop), for
// processors that have it.
std::size_t PairsEndAvx2(const char* text, std::size_t from) noexcept;
#endif

// Writes length bytes of "c c c ... c " (a digit at every even offset, length
// even) in reverse order with each digit turned: " t t ... t".
void ReverseTurned(const char* codes, std::size_t length, char* out) noexcept;
void ReverseTurnedPortable(const char* codes, std::size_t length, char* out) noexcept;
#if defined(CONTOURFLIP_AVX2)
void ReverseTurnedAvx2(const char* codes, std::size_t length, char* out) noexcept;
#endif

// Where they stand: length bytes of " c c ... c" (a space at every even
// offset, length even) become " t t ... t", the pairs in reverse order with
// each digit turned.
void ReversePairs(char* pairs, std::size_t length, bool avx2) noexcept;
void ReversePairsPortable(char* pairs, std::size_t length) noexcept;

// A record's line exactly as the routine writes one, from its name on: five
// tokens of 1 to 255 bytes one space apart (the name, size and starting
// point), the chain as pairs " c", then " -1" and CR LF. Its reversed text
// is its own with the pairs reversed where they stand.
struct TLineScan {
  const char* Pairs;     // the chain's pairs, from the space before the first code
  const char* Terminal;  // the "-1"; null when the line is no such one
  const char* Needed;    // when it is not: the end of the bytes the check that failed looked at
};
// Scans at most maxCodes pairs (and whole blocks past them, as PairsEnd).
TLineScan ScanLine(const char* name, std::size_t maxCodes, bool avx2) noexcept;

}  // namespace chain::chain_text
