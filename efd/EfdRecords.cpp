#include "efd/EfdRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "efd/CoefficientRow.h"
#include "efd/CoefficientText.h"
#include "efd/EfdOrientation.h"
#include "shell/InBuffer.h"
#include "shell/TokenValues.h"

namespace efd {

namespace {

constexpr char CoefficientNames[] = "abcd";

// What a coefficient's place wants, and why a word may stand there instead:
// a name of more than one word (the word right after the name, on its line),
// or a count of harmonics the records do not have.
void RejectCoefficient(TTokenReader& reader, const Header& header, int harmonic, std::size_t which) {
  std::string expected = "a number (coefficient ";
  expected += CoefficientNames[which];
  expected += " of harmonic " + std::to_string(harmonic + 1) + " of " + std::to_string(header.Harmonics) + ")";
  std::string note;
  if (harmonic == 0 && which == 0 && reader.Line() == reader.RecordLine())
    note = "a record's name is one word, and this one's line goes on after it";
  if (!header.HasHarmonics) {
    if (!note.empty()) note += "; ";
    note += "the file has no #HARMO line, so " + std::to_string(DefaultHarmonics) + " harmonics were assumed";
  }
  reader.Reject(std::move(expected), std::move(note));
}

// The token just read as a coefficient.
bool TakeCoefficient(TTokenReader& reader, const Header& header, int harmonic, std::size_t which, double& value) {
  std::optional<double> read = RealValue(reader.Token());
  if (!read) {
    RejectCoefficient(reader, header, harmonic, which);
    return false;
  }
  value = *read;
  return true;
}

}  // namespace

bool ReadHeader(TTokenReader& reader, Header& header) {
  // An input that ends inside a header block is a format error, never a
  // clean end.
  if (reader.NextToken()) {
    if (reader.Token() == "#CONST") {
      header.HasConstants = true;
      for (std::string& constant : header.Constants) {
        if (!reader.NextToken()) return false;
        constant.assign(reader.Token());
        ++header.ConstantsRead;
      }
    } else {
      reader.PutBack();
    }
  }
  if (reader.NextToken()) {
    if (reader.Token() == "#HARMO") {
      header.HasHarmonics = true;
      if (!reader.NextToken()) return false;
      std::optional<std::int32_t> count = IntegerValue(reader.Token(), 0, INT32_MAX);
      if (!count) {
        // Not even the keyword is written: the line would read as a count.
        header.HasHarmonics = false;
        reader.Reject("a count of harmonics (a whole number from 0 to " + std::to_string(INT32_MAX) + ")");
        return false;
      }
      header.HarmonicsToken.assign(reader.Token());
      header.Harmonics = *count;
    } else {
      reader.PutBack();
    }
  }
  return true;
}

bool ReadName(TTokenReader& reader) {
  if (!reader.NextToken()) return false;
  reader.MarkRecord();
  return true;
}

bool ReadHarmonic(TTokenReader& reader, const Header& header, int h, Harmonic& harmonic) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!reader.NextToken() || !TakeCoefficient(reader, header, h, i, harmonic[i])) return false;
  }
  return true;
}

bool ReadHarmonic(TTokenReader& reader, const Header& header, int h, Harmonic& harmonic, Harmonic& written) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!reader.NextToken() || !TakeCoefficient(reader, header, h, i, harmonic[i])) return false;
    // A value in written form reads back as itself: no need to write it to know.
    bool asWritten = reader.FastPaths() && IsWrittenForm(reader.Token());
    written[i] = asWritten ? harmonic[i] : EfdWrittenValue(harmonic[i]);
  }
  return true;
}

void WriteHeader(TOutputFile& output, const Header& header) {
  if (header.HasConstants) {
    output.Write("#CONST");
    for (int i = 0; i < header.ConstantsRead; ++i) {
      output.Put(' ');
      output.Write(header.Constants[static_cast<std::size_t>(i)]);
    }
    if (header.ConstantsRead == 4) output.EndLine();
  }
  if (header.HasHarmonics) {
    output.Write("#HARMO");
    if (!header.HarmonicsToken.empty()) {
      output.Put(' ');
      output.Write(header.HarmonicsToken);
      output.EndLine();
    }
  }
}

void WriteName(TOutputFile& output, std::string_view name) {
  output.Write(name);
  output.EndLine();
}

void WriteHarmonic(TOutputFile& output, const Harmonic& harmonic, bool reversed, bool turned) noexcept {
  double row[4] = {harmonic[0], harmonic[1], harmonic[2], harmonic[3]};
  if (reversed) {
    row[1] = -row[1];
    row[3] = -row[3];
  }
  if (turned)
    for (double& value : row) value = -value;
  output.Commit(FormatCoefficientRow(row, output.Reserve(CoefficientRowCapacity)));
  output.EndLine();
}

bool Turns(TurnedHarmonics turned, int harmonic) noexcept {
  switch (turned) {
  case TurnedHarmonics::None: return false;
  case TurnedHarmonics::Even: return harmonic % 2 == 0;
  case TurnedHarmonics::Odd: return harmonic % 2 != 0;
  case TurnedHarmonics::All: return true;
  }
  return false;
}

RecordTooLarge::RecordTooLarge()
    : std::runtime_error("record too large to hold: more than " + std::to_string(MaxHeldBytes >> 20) +
                         " MB of coefficients") {}

namespace {

// A bogus harmonic count must not reserve memory the file never fills.
constexpr std::size_t ReservedHarmonics = 1024;
constexpr std::size_t MaxHeldHarmonics = MaxHeldBytes / sizeof(Harmonic);

// Rows read at most at once by their text: half the output buffer.
constexpr int BatchRows = static_cast<int>(TOutputFile::BufferSize / 2 / (row_text::Length + 2));

// The next rows (up to rows of them) by their text alone, where the text
// ahead is line ends and whole rows in the row format's own layout: most
// files are written so. One reservation of the output and one move of the
// reader for them all; returns how many.
int ConvertRowsText(TTokenReader& reader, TOutputFile& output, int rows, bool reversed) noexcept {
  std::string_view ahead = reader.Ahead();
  if (ahead.empty()) return 0;
  rows = std::min(rows, BatchRows);
  char* out = output.Reserve(static_cast<std::size_t>(rows) * (row_text::Length + 2) + row_text::Reach);
  row_text::TRowsCopied copied = row_text::CopyRows(ahead.data(), rows, reversed, out, reader.Avx2());
  if (copied.Rows == 0) return 0;
  output.Commit(static_cast<std::size_t>(copied.Rows) * (row_text::Length + 2));
  // A line end before each row.
  const char* end = copied.End;
  reader.TakeCounted(end - CoefficientWidth + (end[-14] == '-' ? 1 : 2), end, copied.Rows);
  return copied.Rows;
}

// The values of a row written negated, bit i for a, b, c, d from 0: b and d
// when reversed, then all four when turned, as WriteHarmonic negates them.
unsigned NegatedFields(bool reversed, bool turned) noexcept {
  return (reversed ? 0b1010u : 0u) ^ (turned ? 0b1111u : 0u);
}

// The next row field by field: a token in written form by its text, any
// other by its value. Nothing is written unless all four are there.
bool ConvertRowFields(TTokenReader& reader, TOutputFile& output, const Header& header, int h, unsigned negatedFields) {
  char row[CoefficientRowCapacity];
  char* out = row;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!reader.NextToken()) return false;
    bool negated = ((negatedFields >> i) & 1u) != 0;
    std::string_view token = reader.Token();
    if (IsWrittenForm(token)) {
      out = PutWrittenField(out, token, negated);
      continue;
    }
    double value;
    if (!TakeCoefficient(reader, header, h, i, value)) return false;
    char field[CoefficientWidth];
    out = PutCoefficientField(out, field, FormatCoefficient(negated ? -value : value, field), i == 0);
  }
  output.Write(std::string_view(row, static_cast<std::size_t>(out - row)));
  output.EndLine();
  return true;
}

// The rows of a record stream straight through, those that turned says
// written turned.
TConvertResult StreamRows(TTokenReader& reader, TOutputFile* output, const Header& header, bool reversed,
                          TurnedHarmonics turned) {
  const int harmonics = header.Harmonics;
  const bool fast = reader.FastPaths() && output != nullptr;
  for (int h = 0; h < harmonics; ++h) {
    const bool turnedRow = Turns(turned, h + 1);
    if (fast) {
      // Rows that are not turned go by their text, as many together as
      // follow one another.
      const int alike = turned == TurnedHarmonics::None ? harmonics - h : turnedRow ? 0 : 1;
      int done = alike == 0 ? 0 : ConvertRowsText(reader, *output, alike, reversed);
      if (done != 0) {
        h += done - 1;
        continue;
      }
      if (!ConvertRowFields(reader, *output, header, h, NegatedFields(reversed, turnedRow)))
        return crCoefficientsMissing;
      continue;
    }
    Harmonic harmonic;
    if (!ReadHarmonic(reader, header, h, harmonic)) return crCoefficientsMissing;
    if (output != nullptr) WriteHarmonic(*output, harmonic, reversed, turnedRow);
  }
  return crDone;
}

// The rows of a record held until the transform has seen its area:
// pi * sum over n of n * (a_n d_n - b_n c_n), summed as they come. Positive
// when the contour runs counter-clockwise with x to the right and y up; 0
// for a degenerate one; not a number where non-finite values leave it
// undefined. Negating b and d, as the reversal does, negates it exactly.
TConvertResult DecideRows(TTokenReader& reader, TOutputFile* output, const Header& header, Transform& transform,
                          std::vector<Harmonic>& held) {
  const int harmonics = header.Harmonics;
  held.clear();
  const bool hold = output != nullptr || transform.Looks();
  double n = 0.0;
  double sum = 0.0;
  int exponent = 0;  // the values are summed scaled by 2^-exponent
  bool scaled = false;
  for (int h = 0; h < harmonics; ++h) {
    Harmonic harmonic;
    Harmonic written;
    if (!ReadHarmonic(reader, header, h, harmonic, written)) {
      if (output != nullptr)
        for (const Harmonic& row : held) WriteHarmonic(*output, row, false);
      return crCoefficientsMissing;
    }
    n += 1.0;
    // Values beyond 2^±400, whose products the sum cannot hold, are summed
    // scaled by a power of two near the largest yet; the others as they
    // are. Every scaling is exact but for what lies far below the largest,
    // which the sum cannot hold anyway.
    double largest = 0;
    for (double value : written) largest = std::max(largest, std::abs(value));
    if (std::isfinite(largest) && largest > 0) {
      const int own = largest > 0x1p400 || largest < 0x1p-400 ? std::ilogb(largest) : 0;
      if (!scaled || own > exponent) {
        if (scaled) sum = std::ldexp(sum, 2 * (exponent - own));
        exponent = own;
        scaled = true;
      }
    }
    if (exponent != 0)
      for (double& value : written) value = std::ldexp(value, -exponent);
    sum += n * (written[0] * written[3] - written[1] * written[2]);
    if (hold) {
      if (held.size() == MaxHeldHarmonics) throw RecordTooLarge();
      held.push_back(harmonic);
    }
  }
  if (transform.Looks()) transform.Look(held);
  bool reverse = transform.Decide(reader.RecordName(), Area{std::numbers::pi * sum, 2 * exponent});
  const TurnedHarmonics turned = transform.Turned();
  if (output != nullptr)
    for (std::size_t h = 0; h < held.size(); ++h)
      WriteHarmonic(*output, held[h], reverse, Turns(turned, static_cast<int>(h) + 1));
  return crDone;
}

// Whole records as the routines write them (the name, rows in the row
// format, CR LF after each) are converted where they stand in the reader's
// buffer and written from there: the converted text is the text read, b and
// d negated in reversed records, all four in turned rows. Runs until a
// record is not such a one, or
// its pass is Decide (then decided tells the caller to take that pass for
// that record), or the input ends.
void ConvertInBuffer(TTokenReader& reader, TOutputFile& output, int harmonics, Transform& transform,
                    bool& decided) {
  const bool avx2 = reader.Avx2();
  // A record must fit in a quarter of the buffer, which reading ahead
  // leaves at least; longer ones are left to the rows one by one.
  constexpr int MostHarmonics =
      static_cast<int>((TTokenReader::BufferSize / 4 - TTokenReader::MaxTokenLength - 2) / (row_text::Length + 2));
  if (harmonics < 1 || harmonics > MostHarmonics) return;
  const std::size_t rowBytes = static_cast<std::size_t>(harmonics) * (row_text::Length + 2);
  in_buffer::ConvertWhereTheyStand(reader, output, [&](const char* name) {
    in_buffer::TRecord record;
    const row_text::TRecordScan scan = row_text::ScanRecord(name, harmonics, avx2);
    if (scan.RowsEnd == nullptr) {
      record.Needed = scan.Needed;
      return record;
    }
    const Transform::Pass pass = transform.Begin();
    if (pass == Transform::Pass::Decide) {
      decided = true;
      record.Stop = true;
      return record;
    }
    // The last field, as a token: taken before its sign may change. Each
    // record's name and rows end in a line end.
    record.LastToken = scan.RowsEnd - CoefficientWidth + (scan.RowsEnd[-14] == '-' ? 1 : 2);
    record.LastTokenEnd = scan.RowsEnd;
    record.LineEnds = harmonics + 1;
    char* const rows = reader.Changeable(scan.RowsEnd + 2 - rowBytes);
    const bool reversed = pass == Transform::Pass::Reverse;
    const TurnedHarmonics turned = transform.Turned();
    if (turned == TurnedHarmonics::None) {
      if (reversed) row_text::NegateRows(rows, harmonics);
    } else {
      for (int h = 0; h < harmonics; ++h)
        row_text::NegateFields(rows + static_cast<std::size_t>(h) * (row_text::Length + 2),
                               NegatedFields(reversed, Turns(turned, h + 1)));
    }
    record.End = scan.RowsEnd + 2;
    return record;
  });
}

}  // namespace

TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform) {
  Header header;
  bool complete = ReadHeader(reader, header);
  if (output != nullptr) WriteHeader(*output, header);
  if (!complete) return crCoefficientsMissing;

  std::vector<Harmonic> held;
  if (output != nullptr || transform.Looks())
    held.reserve(std::min(static_cast<std::size_t>(std::max(header.Harmonics, 0)), ReservedHarmonics));
  const bool inPlace = output != nullptr && reader.FastPaths();
  bool decided = false;  // Begin said Decide for the next record already
  Transform::Pass pass = Transform::Pass::Reverse;
  for (;;) {
    // A pass that decides holds its records: it has nothing to convert in the buffer.
    if (inPlace && pass != Transform::Pass::Decide)
      ConvertInBuffer(reader, *output, header.Harmonics, transform, decided);
    // Nothing more can reach a failed output: reading on would be for nothing.
    if (output != nullptr && output->Failed()) return crDone;
    if (!ReadName(reader)) return reader.Failed() ? crCoefficientsMissing : crDone;
    if (output != nullptr) WriteName(*output, reader.RecordName());
    pass = decided ? Transform::Pass::Decide : transform.Begin();
    decided = false;
    TConvertResult result = pass == Transform::Pass::Decide
                                ? DecideRows(reader, output, header, transform, held)
                                : StreamRows(reader, output, header, pass == Transform::Pass::Reverse,
                                             transform.Turned());
    if (result != crDone) return result;
    reader.EndRecord();
  }
}

}  // namespace efd
