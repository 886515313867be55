#include "chain/ChainText.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(CONTOURFLIP_AVX2)
#include <immintrin.h>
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

void ReversePairsPortable(char* pairs, std::size_t length) noexcept {
  std::size_t count = length / 2;
  for (std::size_t i = 0; i < count / 2; ++i) {
    char& front = pairs[2 * i + 1];
    char& back = pairs[length - 1 - 2 * i];
    char code = front;
    front = static_cast<char>(back ^ TurnBit);
    back = static_cast<char>(code ^ TurnBit);
  }
  // The middle one of an odd number of pairs stays where it is, turned.
  if (count % 2 != 0) pairs[count] = static_cast<char>(pairs[count] ^ TurnBit);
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

namespace {

// The 16 bytes' 2-byte pairs in reverse order, each pair's bytes kept.
inline __m128i PairsReversed(__m128i v) noexcept {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}

// Blocks of 16 from both ends, swapped, until fewer than 32 bytes are left
// between low and high; returns how many were done from each end.
inline std::size_t ReversePairsSse2(char* pairs, std::size_t low, std::size_t high) noexcept {
  const __m128i turn = _mm_set1_epi16(TurnBit << 8);
  std::size_t done = 0;
  for (; high - low >= 32 + 2 * done; done += 16) {
    auto* front = reinterpret_cast<__m128i*>(pairs + low + done);
    auto* back = reinterpret_cast<__m128i*>(pairs + high - done - 16);
    __m128i a = _mm_loadu_si128(front);
    __m128i b = _mm_loadu_si128(back);
    _mm_storeu_si128(front, _mm_xor_si128(PairsReversed(b), turn));
    _mm_storeu_si128(back, _mm_xor_si128(PairsReversed(a), turn));
  }
  return done;
}

}  // namespace

#else

std::size_t PairsEnd(const char* text, std::size_t from) noexcept { return PairsEndPortable(text, from); }

void ReverseTurned(const char* codes, std::size_t length, char* out) noexcept {
  ReverseTurnedPortable(codes, length, out);
}

#endif

#if defined(CONTOURFLIP_AVX2)

namespace {

__attribute__((target("avx2"))) inline std::size_t PairsEndWide(const char* text, std::size_t from) noexcept {
  const __m256i mask = _mm256_set1_epi16(static_cast<short>(DigitBits << 8 | 0xFF));
  const __m256i pairs = _mm256_set1_epi16(static_cast<short>('0' << 8 | ' '));
  std::size_t offset = from & ~std::size_t{1};
  for (;;) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + offset));
    auto ok = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, mask), pairs)));
    if (ok != 0xFFFFFFFFu) return offset + static_cast<std::size_t>(__builtin_ctz(~ok));
    offset += 32;
  }
}

// Blocks of 32 from both ends, as ReversePairsSse2 does with 16.
__attribute__((target("avx2"))) inline std::size_t ReversePairsWide(char* pairs, std::size_t low,
                                                                     std::size_t high) noexcept {
  // The pairs of each 16-byte lane in reverse order, then the lanes swapped.
  const __m256i order = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10,
                                         11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  const __m256i turn = _mm256_set1_epi16(TurnBit << 8);
  std::size_t done = 0;
  for (; high - low >= 64 + 2 * done; done += 32) {
    auto* front = reinterpret_cast<__m256i*>(pairs + low + done);
    auto* back = reinterpret_cast<__m256i*>(pairs + high - done - 32);
    __m256i a = _mm256_loadu_si256(front);
    __m256i b = _mm256_loadu_si256(back);
    _mm256_storeu_si256(front, _mm256_xor_si256(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, order), 0x4E), turn));
    _mm256_storeu_si256(back, _mm256_xor_si256(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, order), 0x4E), turn));
  }
  return done;
}

}  // namespace

std::size_t PairsEndAvx2(const char* text, std::size_t from) noexcept { return PairsEndWide(text, from); }

namespace {

// 32 bytes in reverse order (each 16-byte lane's, then the lanes swapped),
// stored with each digit turned: output blocks start at even offsets, where
// a space stands first.
__attribute__((target("avx2"))) inline void StoreReversedTurned(const char* from, char* to) noexcept {
  const __m256i order = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
                                         9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i turn = _mm256_set1_epi16(TurnBit << 8);
  __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_xor_si256(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(block, order), 0x4E), turn));
}

}  // namespace

__attribute__((target("avx2"))) void ReverseTurnedAvx2(const char* codes, std::size_t length, char* out) noexcept {
  if (length < 32) {
    ReverseTurned(codes, length, out);
    return;
  }
  std::size_t done = 0;
  for (; done + 32 <= length; done += 32) StoreReversedTurned(codes + length - done - 32, out + done);
  // The rest: the first 32 bytes once more, over the last block written.
  if (done != length) StoreReversedTurned(codes, out + length - 32);
}

#endif

namespace {

// The pairs between low and high one by one.
inline void ReversePairsRest(char* pairs, std::size_t low, std::size_t high) noexcept {
  ReversePairsPortable(pairs + low, high - low);
}

}  // namespace

void ReversePairs(char* pairs, std::size_t length, bool avx2) noexcept {
  std::size_t low = 0;
  std::size_t high = length;
#if defined(CONTOURFLIP_AVX2)
  if (avx2) {
    std::size_t done = ReversePairsWide(pairs, low, high);
    low += done;
    high -= done;
  }
#else
  (void)avx2;
#endif
#if defined(__SSE2__)
  std::size_t done = ReversePairsSse2(pairs, low, high);
  low += done;
  high -= done;
#endif
  ReversePairsRest(pairs, low, high);
}

TLineScan ScanLine(const char* name, std::size_t maxCodes, bool avx2) noexcept {
  using namespace token_bytes;
  const char* p = name;
  for (int token = 0; token < 5; ++token) {
    const char* start = p;
    while (KindOf(*p) == bkToken) ++p;
    auto length = static_cast<std::size_t>(p - start);
    if (length == 0 || length > TTokenReader::MaxTokenLength || *p != ' ') return {nullptr, nullptr, p + 1};
    if (token != 4) ++p;
  }
  // p is at the space before the first code, or before the terminal.
  std::size_t end = 0;
#if defined(CONTOURFLIP_AVX2)
  if (avx2)
    end = PairsEndWide(p, 0);
  else
#else
  (void)avx2;
#endif
    end = PairsEnd(p, 0);
  const char* terminal = p + end;
  // The terminal stands where a code would: at an odd offset, after a space.
  if ((end & 1) == 0 || end > 2 * maxCodes + 1 || terminal[0] != '-' || terminal[1] != '1' || terminal[2] != '\r' ||
      terminal[3] != '\n')
    return {nullptr, nullptr, terminal + 4};
  return {p, terminal, nullptr};
}

}  // namespace chain::chain_text
