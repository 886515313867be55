#include "efd/CoefficientText.h"

#include <cstring>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(CONTOURFLIP_AVX2)
#include <immintrin.h>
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
// 63, beyond the row, may be anything, or CR LF and anything.
struct TByteRules {
  alignas(32) unsigned char Low[Reach];
  alignas(32) unsigned char Span[Reach];
  alignas(32) unsigned char Other[Reach];
  // Bytes that need a second look: a first digit 0, an exponent's '-' and
  // its digits 0 (one byte in a place may never pass the rules: 0).
  alignas(32) unsigned char Special[Reach];
  // A field of zeros: "0.0000000e+00" from its first digit on.
  alignas(32) unsigned char Zero[Reach];
};

constexpr TByteRules MakeRules(bool lineEnd) {
  TByteRules rules{};
  for (std::size_t q = 0; q < Reach; ++q) {
    unsigned char low = 0;
    unsigned char span = 255;
    unsigned char other = 0;
    unsigned char special = 0;
    unsigned char zero = 0;
    if (q < Length) {
      std::size_t place = q % 15;
      switch (place) {
      case 0: low = other = ' '; span = 0; break;                 // the field's padding
      case 1: low = ' '; other = '-'; span = 0; break;            // padding or the sign
      case 3: low = other = '.'; span = 0; break;
      case 11: low = other = 'e'; span = 0; break;
      case 12: low = '+'; other = '-'; span = 0; break;           // the exponent's sign
      default: low = other = '0'; span = 9; break;                // the digits
      }
      if (place == 2 || place == 13 || place == 14) special = '0';
      if (place == 12) special = '-';
      if (place >= 2) zero = static_cast<unsigned char>("0.0000000e+00"[place - 2]);
    } else if (lineEnd && q < Length + 2) {
      low = other = q == Length ? '\r' : '\n';
      span = 0;
    }
    rules.Low[q] = low;
    rules.Span[q] = span;
    rules.Other[q] = other;
    rules.Special[q] = special;
    rules.Zero[q] = zero;
  }
  return rules;
}

constexpr TByteRules Rules = MakeRules(false);
constexpr TByteRules LineRules = MakeRules(true);

// Bit q of a mask stands for byte q of the row.
constexpr std::uint64_t FieldsAt(unsigned place) {
  std::uint64_t bits = 0;
  for (unsigned field = 0; field < 4; ++field) bits |= std::uint64_t{1} << (15 * field + place);
  return bits;
}
constexpr std::uint64_t FirstDigits = FieldsAt(2);
constexpr std::uint64_t ExponentSigns = FieldsAt(12);
constexpr std::uint64_t FromFirstDigit = (1u << 13) - 1;  // a field's 13 bytes from its first digit

// Of a row whose every byte passes the rules: whether its fields are in
// written form, by the masks of the bytes that are Special and that stand as
// in a field of zeros, which is asked for only when a first digit is 0.
// printf writes 1.0 with "e+00", never "e-00", and zero as "0.0000000e+00"
// alone.
template <typename TZeroMask>
inline bool SpecialsWritten(std::uint64_t special, TZeroMask zeroMask) noexcept {
  if ((special & (special >> 1) & (special >> 2) & ExponentSigns) != 0) return false;
  std::uint64_t zeros = special & FirstDigits;
  if (zeros == 0) return true;
  std::uint64_t fields = zeros * FromFirstDigit;  // fields 15 bytes apart: the products never overlap
  return (zeroMask() & fields) == fields;
}

// Where the signs of b and d stand: ' ' and '-' swap by this.
constexpr std::size_t SignOfB = 15 + 1;
constexpr std::size_t SignOfD = 45 + 1;
constexpr unsigned char SignSwap = ' ' ^ '-';

inline bool IsLineEnd(const char* at) noexcept { return at[0] == '\r' && at[1] == '\n'; }

// The record check of ScanRecord with a check of each instruction set of a
// row and the CR LF after it.
template <bool (*IsRowOf)(const char*) noexcept>
inline TRecordScan ScanRecordWith(const char* name, int harmonics) noexcept {
  using namespace token_bytes;
  const char* p = name;
  while (KindOf(*p) == bkToken) ++p;
  auto length = static_cast<std::size_t>(p - name);
  if (length == 0 || length > TTokenReader::MaxTokenLength || !IsLineEnd(p)) return {nullptr, p + 2};
  const char* row = p + 2;
  for (int h = 0; h < harmonics; ++h, row += Length + 2) {
    if (!IsRowOf(row)) return {nullptr, row + Length + 2};
  }
  return {row - 2, nullptr};
}

}  // namespace

bool IsRowPortable(const char* row) noexcept {
  std::uint64_t special = 0;
  std::uint64_t zero = 0;
  for (std::size_t q = 0; q < Length; ++q) {
    auto byte = static_cast<unsigned char>(row[q]);
    if (static_cast<unsigned char>(byte - Rules.Low[q]) > Rules.Span[q] && byte != Rules.Other[q]) return false;
    special |= std::uint64_t{byte == Rules.Special[q]} << q;
    zero |= std::uint64_t{byte == Rules.Zero[q]} << q;
  }
  return SpecialsWritten(special, [zero] { return zero; });
}

#if defined(__SSE2__)

namespace {

inline __m128i Load16(const void* p) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i Rule16(const unsigned char* rule, std::size_t q) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(rule + q));
}
// The bytes equal in the block at q, as bits q to q + 15.
inline std::uint64_t Equal16(__m128i bytes, __m128i rule, std::size_t q) noexcept {
  return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, rule)))} << q;
}

// With R = LineRules, the row and the CR LF after it.
template <const TByteRules& R>
inline bool IsRowSse2(const char* row) noexcept {
  __m128i all = _mm_set1_epi8(-1);
  std::uint64_t special = 0;
  for (std::size_t q = 0; q < Reach; q += 16) {
    __m128i bytes = Load16(row + q);
    // Unsigned byte - Low <= Span, as min(d, Span) == d.
    __m128i offset = _mm_sub_epi8(bytes, Rule16(R.Low, q));
    __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, Rule16(R.Span, q)), offset);
    all = _mm_and_si128(all, _mm_or_si128(inRange, _mm_cmpeq_epi8(bytes, Rule16(R.Other, q))));
    special |= Equal16(bytes, Rule16(R.Special, q), q);
  }
  if (_mm_movemask_epi8(all) != 0xFFFF) return false;
  return SpecialsWritten(special, [row] {
    std::uint64_t zero = 0;
    for (std::size_t q = 0; q < Reach; q += 16)
      zero |= Equal16(Load16(row + q), Rule16(R.Zero, q), q);
    return zero;
  });
}

}  // namespace

bool IsRow(const char* row) noexcept { return IsRowSse2<Rules>(row); }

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

#if defined(CONTOURFLIP_AVX2)

namespace {

__attribute__((target("avx2"))) inline __m256i Rule32(const unsigned char* rule, std::size_t q) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(rule + q));
}
__attribute__((target("avx2"))) inline std::uint64_t Equal32(__m256i bytes, __m256i rule, std::size_t q) noexcept {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, rule)))} << q;
}

template <const TByteRules& R>
__attribute__((target("avx2"))) inline bool IsRowWide(const char* row) noexcept {
  __m256i all = _mm256_set1_epi8(-1);
  std::uint64_t special = 0;
  for (std::size_t q = 0; q < Reach; q += 32) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + q));
    __m256i offset = _mm256_sub_epi8(bytes, Rule32(R.Low, q));
    __m256i inRange = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, Rule32(R.Span, q)), offset);
    all = _mm256_and_si256(all, _mm256_or_si256(inRange, _mm256_cmpeq_epi8(bytes, Rule32(R.Other, q))));
    special |= Equal32(bytes, Rule32(R.Special, q), q);
  }
  if (static_cast<std::uint32_t>(_mm256_movemask_epi8(all)) != 0xFFFFFFFFu) return false;
  return SpecialsWritten(special, [row]() __attribute__((target("avx2"))) {
    std::uint64_t zero = 0;
    for (std::size_t q = 0; q < Reach; q += 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + q));
      zero |= Equal32(bytes, Rule32(R.Zero, q), q);
    }
    return zero;
  });
}

__attribute__((target("avx2"), flatten)) TRecordScan ScanRecordAvx2(const char* name, int harmonics) noexcept {
  return ScanRecordWith<IsRowWide<LineRules>>(name, harmonics);
}

}  // namespace

bool IsRowAvx2(const char* row) noexcept { return IsRowWide<Rules>(row); }

#endif

namespace {

// The row loop of CopyRows with a row check of each instruction set.
template <bool (*IsRowOf)(const char*) noexcept>
inline TRowsCopied CopyRowsWith(const char* text, int rows, bool reversed, char* out) noexcept {
  using namespace token_bytes;
  const char* p = text;
  int done = 0;
  for (; done < rows; ++done, out += Length + 2) {
    const char* row = PastLineEnd(p);
    if (row == nullptr) break;
    // The buffer's sentinel and slack fail the check, so it never reads past
    // what was read.
    if (!IsRowOf(row)) break;
    // A line end must follow: a row is a line of its own.
    const char* end = row + Length;
    if (PastLineEnd(end) == nullptr) break;
    CopyRow(row, reversed, out);
    p = end;
  }
  return {done, p};
}

#if defined(CONTOURFLIP_AVX2)
__attribute__((target("avx2"), flatten)) TRowsCopied CopyRowsAvx2(const char* text, int rows, bool reversed,
                                                                   char* out) noexcept {
  return CopyRowsWith<IsRowWide<Rules>>(text, rows, reversed, out);
}
#endif

[[maybe_unused]] bool IsRowAndLineEnd(const char* row) noexcept {
  return IsRowPortable(row) && IsLineEnd(row + Length);
}

}  // namespace

TRecordScan ScanRecord(const char* name, int harmonics, bool avx2) noexcept {
#if defined(CONTOURFLIP_AVX2)
  if (avx2) return ScanRecordAvx2(name, harmonics);
#else
  (void)avx2;
#endif
#if defined(__SSE2__)
  return ScanRecordWith<IsRowSse2<LineRules>>(name, harmonics);
#else
  return ScanRecordWith<IsRowAndLineEnd>(name, harmonics);
#endif
}

TRowsCopied CopyRows(const char* text, int rows, bool reversed, char* out, bool avx2) noexcept {
#if defined(CONTOURFLIP_AVX2)
  if (avx2) return CopyRowsAvx2(text, rows, reversed, out);
#else
  (void)avx2;
#endif
#if defined(__SSE2__)
  return CopyRowsWith<IsRowSse2<Rules>>(text, rows, reversed, out);
#else
  return CopyRowsWith<IsRowPortable>(text, rows, reversed, out);
#endif
}

void NegateRows(char* row, int rows) noexcept {
  for (int h = 0; h < rows; ++h, row += Length + 2) {
    row[SignOfB] = static_cast<char>(row[SignOfB] ^ SignSwap);
    row[SignOfD] = static_cast<char>(row[SignOfD] ^ SignSwap);
  }
}

void NegateFields(char* row, unsigned fields) noexcept {
  static_assert(SignOfB == 15 + 1 && SignOfD == 3 * 15 + 1);
  for (std::size_t i = 0; i < 4; ++i)
    if ((fields >> i) & 1u) row[15 * i + 1] = static_cast<char>(row[15 * i + 1] ^ SignSwap);
}

}  // namespace row_text

}  // namespace efd
