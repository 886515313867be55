#pragma once

// Chains reversed as text. A chain written as the routine writes it, " c" for
// each code 0 to 7, is reversed and turned byte by byte: the codes' order
// flips and each digit's bit 2 (0 and 4, 1 and 5, 2 and 6, 3 and 7). This
// gives the bytes that reading the codes, reversing them and writing them
// would give.
#include <cstddef>

namespace chain::chain_text {

// The first offset at or after from (rounded down to an even one) where text
// stops being " c" pairs of a space and a digit 0 to 7: a space at every even
// offset, a digit at every odd one. Scans whole 16-byte blocks, so up to 15
// bytes past the byte that stops it must be readable.
std::size_t PairsEnd(const char* text, std::size_t from) noexcept;
// The same, byte by byte: for targets without SSE2, and as the twin the
// tests hold the other to.
std::size_t PairsEndPortable(const char* text, std::size_t from) noexcept;

// Writes length bytes of "c c c ... c " (a digit at every even offset, length
// even) in reverse order with each digit turned: " t t ... t".
void ReverseTurned(const char* codes, std::size_t length, char* out) noexcept;
void ReverseTurnedPortable(const char* codes, std::size_t length, char* out) noexcept;

}  // namespace chain::chain_text
