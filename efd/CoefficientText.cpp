#include "CoefficientText.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace efd {

namespace {

inline bool IsDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

bool IsWrittenForm(std::string_view token) noexcept {
  // [-]D.DDDDDDDe+DD
  const char* p = token.data();
  if (token.size() == 14) {
    if (*p != '-') return false;
    ++p;
  } else if (token.size() != 13) {
    return false;
  }
  if (!IsDigit(p[0]) || p[1] != '.' || p[9] != 'e' || (p[10] != '+' && p[10] != '-') || !IsDigit(p[11]) ||
      !IsDigit(p[12]))
    return false;
  for (int i = 2; i < 9; ++i)
    if (!IsDigit(p[i])) return false;
  // printf writes 1.0 with "e+00", never "e-00".
  if (p[0] != '0') return !(p[10] == '-' && p[11] == '0' && p[12] == '0');
  return std::memcmp(p + 2, "0000000e+00", 11) == 0;
}

char* PutWrittenField(char* out, std::string_view token, bool negated) noexcept {
  bool minus = (token[0] == '-') != negated;
  const char* body = token.data() + (token[0] == '-');
  out[0] = ' ';
  out[1] = minus ? '-' : ' ';
  std::memcpy(out + 2, body, 13);
  return out + 15;
}

namespace row_text {

namespace {

// What each byte of a row may be: Low to Low + Span, or Other. Offsets 60 to
// 63, beyond the row, may be anything.
struct TByteRules {
  alignas(16) unsigned char Low[Reach];
  alignas(16) unsigned char Span[Reach];
  alignas(16) unsigned char Other[Reach];
};

constexpr TByteRules MakeRules() {
  TByteRules rules{};
  for (std::size_t q = 0; q < Reach; ++q) {
    unsigned char low = 0;
    unsigned char span = 255;
    unsigned char other = 0;
    if (q < Length) {
      switch (q % 15) {
      case 0: low = other = ' '; span = 0; break;                 // the field's padding
      case 1: low = ' '; other = '-'; span = 0; break;            // padding or the sign
      case 2: low = other = '1'; span = 8; break;                 // the first digit
      case 3: low = other = '.'; span = 0; break;
      case 11: low = other = 'e'; span = 0; break;
      case 12: low = '+'; other = '-'; span = 0; break;           // the exponent's sign
      default: low = other = '0'; span = 9; break;                // the other digits
      }
    }
    rules.Low[q] = low;
    rules.Span[q] = span;
    rules.Other[q] = other;
  }
  return rules;
}

constexpr TByteRules Rules = MakeRules();

// Where the signs of b and d stand: ' ' and '-' swap by this.
constexpr std::size_t SignOfB = 15 + 1;
constexpr std::size_t SignOfD = 45 + 1;
constexpr unsigned char SignSwap = ' ' ^ '-';

// printf writes 1.0 with "e+00", never "e-00": the one pair of bytes the
// rules cannot tell.
bool ExponentsWritten(const char* row) noexcept {
  for (std::size_t field = 0; field < Length; field += 15) {
    const char* exponent = row + field + 12;
    if (exponent[0] == '-' && exponent[1] == '0' && exponent[2] == '0') return false;
  }
  return true;
}

}  // namespace

bool IsRowPortable(const char* row) noexcept {
  for (std::size_t q = 0; q < Length; ++q) {
    auto byte = static_cast<unsigned char>(row[q]);
    if (static_cast<unsigned char>(byte - Rules.Low[q]) > Rules.Span[q] && byte != Rules.Other[q]) return false;
  }
  return ExponentsWritten(row);
}

#if defined(__SSE2__)

bool IsRow(const char* row) noexcept {
  int all = 0xFFFF;
  for (std::size_t q = 0; q < Reach; q += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + q));
    __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(Rules.Low + q));
    __m128i span = _mm_load_si128(reinterpret_cast<const __m128i*>(Rules.Span + q));
    __m128i other = _mm_load_si128(reinterpret_cast<const __m128i*>(Rules.Other + q));
    // Unsigned byte - Low <= Span, as min(d, Span) == d.
    __m128i offset = _mm_sub_epi8(bytes, low);
    __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    __m128i ok = _mm_or_si128(inRange, _mm_cmpeq_epi8(bytes, other));
    all &= _mm_movemask_epi8(ok);
  }
  return all == 0xFFFF && ExponentsWritten(row);
}

void CopyRow(const char* row, bool reversed, char* out) noexcept {
  const auto* in = reinterpret_cast<const __m128i*>(row);
  auto* to = reinterpret_cast<__m128i*>(out);
  const char swap = reversed ? static_cast<char>(SignSwap) : 0;
  static_assert(SignOfB == 16 + 0 && SignOfD == 32 + 14);
  __m128i swapB = _mm_setr_epi8(swap, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  __m128i swapD = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, swap, 0);
  // The last block: row bytes 48 to 59, then CR LF.
  __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
  __m128i lineEnd = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\r', '\n', 0, 0);
  _mm_storeu_si128(to, _mm_loadu_si128(in));
  _mm_storeu_si128(to + 1, _mm_xor_si128(_mm_loadu_si128(in + 1), swapB));
  _mm_storeu_si128(to + 2, _mm_xor_si128(_mm_loadu_si128(in + 2), swapD));
  _mm_storeu_si128(to + 3, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(in + 3), keep), lineEnd));
}

#else

bool IsRow(const char* row) noexcept { return IsRowPortable(row); }

void CopyRow(const char* row, bool reversed, char* out) noexcept {
  std::memcpy(out, row, Length);
  if (reversed) {
    out[SignOfB] = static_cast<char>(out[SignOfB] ^ SignSwap);
    out[SignOfD] = static_cast<char>(out[SignOfD] ^ SignSwap);
  }
  out[Length] = '\r';
  out[Length + 1] = '\n';
}

#endif

}  // namespace row_text

}  // namespace efd
