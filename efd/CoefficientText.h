#pragma once

// Coefficients converted by their text alone. Most nef files were written by
// programs that use this very row format, and a field that already is the
// row format's text of the value it reads as is written back as it stands,
// negation being its sign. Each of these gives the bytes that reading the
// value, negating it and formatting it would give.
#include <cstddef>
#include <string_view>

#include "shell/TokenReader.h"

namespace efd {

// Whether a token is exactly what the row format writes for the value it
// reads as: "%.7e" with a two-digit exponent, its first digit 1 to 9, or
// every digit 0 with the exponent +00. Eight significant digits of a value
// between 1e-99 and 1e100 always survive the way through a double.
bool IsWrittenForm(std::string_view token) noexcept;

// A token in written form as a field of the row, its sign changed when
// negated. Such a field never fills all 15 characters. Returns the end.
char* PutWrittenField(char* out, std::string_view token, bool negated) noexcept;

namespace row_text {

// A whole row as the row format lays it out, each field in written form, is
// this many bytes.
inline constexpr std::size_t Length = 60;
// Bytes a check or copy may read from where the row starts.
inline constexpr std::size_t Reach = 64;

// Whether the 60 bytes at row are such a row (SSE2 where there is SSE2).
// Kept for the tests and the fuzzer, which hold it to its twins: the
// conversion checks rows inside ScanRecord and CopyRows.
bool IsRow(const char* row) noexcept;
// The same, byte by byte: for targets without SSE2, and as the twin the
// tests hold the others to.
bool IsRowPortable(const char* row) noexcept;
#if defined(CONTOURFLIP_AVX2)
// The same with AVX2, for processors that have it.
bool IsRowAvx2(const char* row) noexcept;
#endif

// Writes the row and CR LF (62 bytes; up to Reach may be stored), b and d
// negated when reversed.
void CopyRow(const char* row, bool reversed, char* out) noexcept;

// Rows as the row format lays them out, each after a line end (LF or CR LF)
// and before one, from text on: copies up to rows of them to out
// with CR LF, b and d negated when reversed, and says how many it copied and
// where the last one ends. out needs room for rows * (Length + 2) + Reach.
struct TRowsCopied {
  int Rows;
  const char* End;
};
TRowsCopied CopyRows(const char* text, int rows, bool reversed, char* out, bool avx2) noexcept;

// A record exactly as the routines write one, from its name on: the name
// (1 to 255 token bytes), CR LF, then harmonics rows, each such a row and
// CR LF. Its converted text is its own, b and d negated where reversed: it
// can be converted where it stands.
struct TRecordScan {
  const char* RowsEnd;  // the end of the last row (its CR LF follows), or null when it is no such record
  const char* Needed;   // when it is not: the end of the bytes the check that failed looked at
};
// Reads up to Reach bytes past each row it looks at (the reader's slack).
TRecordScan ScanRecord(const char* name, int harmonics, bool avx2) noexcept;
// Negates b and d in rows of Length bytes and CR LF, where they stand.
void NegateRows(char* row, int rows) noexcept;
// Negates the values of one such row that fields says (bit i for a, b, c, d
// from 0), where they stand.
void NegateFields(char* row, unsigned fields) noexcept;

}  // namespace row_text

}  // namespace efd
