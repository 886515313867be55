#pragma once

// The nef format, read and written record by record, and the one loop that
// every pass over a nef file runs: the plain reversal, --to and --report
// differ only in the transform that decides what becomes of each record.
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/ReverseProc.h"

namespace efd {

// Without a "#HARMO" block a record has the rows that follow its name; a
// pass holds room for this many before it knows.
inline constexpr int DefaultHarmonics = 20;

// One harmonic's coefficients a, b, c, d.
using Harmonic = std::array<double, 4>;

void WriteName(TOutputFile& output, std::string_view name);
// One row, b and d negated when reversed, and then all four negated when
// turned: a harmonic's ellipse turned half round.
void WriteHarmonic(TOutputFile& output, const Harmonic& harmonic, bool reversed, bool turned = false) noexcept;

// The harmonics of a record written turned half round (all four values
// negated): the even ones when its start moves to the other end of the first
// ellipse's major axis, all when the whole figure turns, the odd ones when
// both.
enum class TurnedHarmonics : unsigned char { None, Even, Odd, All };
bool Turns(TurnedHarmonics turned, int harmonic) noexcept;  // harmonic from 1

// A record's signed area, pi * sum of n (a_n d_n - b_n c_n), as Sum * 2^Twos:
// summed on the values scaled by a power of two near the largest of them,
// so that its sign, and its digits, hold for values far beyond the square
// root of double's range either way (1e-170 and 1e160 alike), where the
// plain sum underflows to 0 or overflows.
struct Area {
  double Sum = 0;
  int Twos = 0;
  // The area as a double: 0 or infinite where it lies beyond double's range.
  double Value() const noexcept { return std::ldexp(Sum, Twos); }
};

// What a pass does with each record.
class Transform {
public:
  enum class Pass {
    Reverse,  // rows written reversed as they are read
    Keep,     // rows written as read
    Decide,   // Decide says once the record is read: held, or where it stands when written so
  };

  virtual ~Transform() = default;
  virtual Pass Begin() = 0;
  // With the record's signed area, judged on its values as written
  // (EfdWrittenValue): whether to reverse it.
  virtual bool Decide(std::string_view name, const Area& area) = 0;
  // Whether a deciding pass looks at the rows themselves (a drawing does):
  // they are then held even with no output, and shown to Look, as read,
  // just before Decide.
  virtual bool Looks() const noexcept { return false; }
  virtual void Look(std::span<const Harmonic> rows) { (void)rows; }
  // Asked after Decide, and after Begin for a pass that does not decide:
  // the harmonics of that record to write turned. A transform that knows
  // each record's fate before its rows are read so has it written where it
  // stands, as the plain reversal is.
  virtual TurnedHarmonics Turned() const noexcept { return TurnedHarmonics::None; }
};

// A pass that decides holds at most this much of one record.
inline constexpr std::size_t MaxHeldBytes = std::size_t{64} << 20;

class RecordTooLarge : public std::runtime_error {
public:
  RecordTooLarge();
};

// The one loop over a nef file: header, then records until the end of the
// input, a format error, or an output that has failed. The file is read by
// its lines: the header blocks each on a line of their own, a line of
// remarks starting with '#' before the first record kept where it stands,
// then each record a line that is its name (the whole line, which may hold
// spaces) and one line of four numbers per harmonic; lines of white space
// are passed over. With "#HARMO H" every record has H rows; without it, the
// rows that follow its name. A record cut short
// keeps its name and complete rows (as read when they were held). Without an
// output it reads only. Throws RecordTooLarge when a record to be decided has
// more than MaxHeldBytes of rows and there is an output or a transform that
// looks to hold them for.
TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform);

}  // namespace efd
