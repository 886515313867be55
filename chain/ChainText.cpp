#include "ChainText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chain::chain_text {

namespace {

// '0' to '7' are 0x30 to 0x37: the byte without its low three bits is 0x30.
constexpr unsigned char DigitBits = 0xF8;
constexpr unsigned char TurnBit = 4;

inline bool PairByte(char c, std::size_t offset) noexcept {
  auto byte = static_cast<unsigned char>(c);
  return (offset & 1) == 0 ? byte == ' ' : (byte & DigitBits) == '0';
}

inline char Turned(char c) noexcept { return c == ' ' ? c : static_cast<char>(c ^ TurnBit); }

}  // namespace

std::size_t PairsEndPortable(const char* text, std::size_t from) noexcept {
  std::size_t offset = from & ~std::size_t{1};
  while (PairByte(text[offset], offset)) ++offset;
  return offset;
}

void ReverseTurnedPortable(const char* codes, std::size_t length, char* out) noexcept {
  for (std::size_t i = 0; i < length; ++i) out[i] = Turned(codes[length - 1 - i]);
}

#if defined(__SSE2__)

std::size_t PairsEnd(const char* text, std::size_t from) noexcept {
  const __m128i mask = _mm_setr_epi8(-1, static_cast<char>(DigitBits), -1, static_cast<char>(DigitBits), -1,
                                     static_cast<char>(DigitBits), -1, static_cast<char>(DigitBits), -1,
                                     static_cast<char>(DigitBits), -1, static_cast<char>(DigitBits), -1,
                                     static_cast<char>(DigitBits), -1, static_cast<char>(DigitBits));
  const __m128i pairs = _mm_setr_epi8(' ', '0', ' ', '0', ' ', '0', ' ', '0', ' ', '0', ' ', '0', ' ', '0', ' ', '0');
  std::size_t offset = from & ~std::size_t{1};
  for (;;) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + offset));
    auto ok = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, mask), pairs)));
    if (ok != 0xFFFF) return offset + static_cast<std::size_t>(__builtin_ctz(~ok));
    offset += 16;
  }
}

namespace {

// The 16 bytes in reverse order, with SSE2's shuffles of 32- and 16-bit
// lanes and a swap of the bytes of each 16-bit lane.
inline __m128i Reversed(__m128i v) noexcept {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

}  // namespace

void ReverseTurned(const char* codes, std::size_t length, char* out) noexcept {
  if (length < 16) {
    ReverseTurnedPortable(codes, length, out);
    return;
  }
  // Output blocks start at even offsets, where a space stands first.
  const __m128i turn = _mm_setr_epi8(0, TurnBit, 0, TurnBit, 0, TurnBit, 0, TurnBit, 0, TurnBit, 0, TurnBit, 0,
                                     TurnBit, 0, TurnBit);
  std::size_t done = 0;
  for (; done + 16 <= length; done += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + length - done - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_xor_si128(Reversed(block), turn));
  }
  // The rest: the first 16 bytes once more, over the last block written.
  if (done != length) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length - 16), _mm_xor_si128(Reversed(block), turn));
  }
}

#else

std::size_t PairsEnd(const char* text, std::size_t from) noexcept { return PairsEndPortable(text, from); }

void ReverseTurned(const char* codes, std::size_t length, char* out) noexcept {
  ReverseTurnedPortable(codes, length, out);
}

#endif

}  // namespace chain::chain_text
