#include "efd/EfdRecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "efd/CoefficientRow.h"
#include "efd/CoefficientText.h"
#include "efd/EfdOrientation.h"
#include "shell/InBuffer.h"
#include "shell/TokenValues.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace efd {

namespace {

// A line of a nef file read whole, and what it holds.
struct TextLine {
  std::string_view Text;  // valid until the reader reads on
  // Its first words, and how many it has.
  std::array<std::string_view, 5> Words;
  int WordCount = 0;
  // How many of its words read as numbers.
  int Numbers = 0;
  // Exactly four words, each a number: one harmonic's row.
  bool Row = false;
  // Bit i: word i is in written form (told only where the fast paths are on).
  unsigned Written = 0;
  Harmonic Values{};
};

// A number in written form, [-]D.DDDDDDDe[+-]DD, from its first digit on,
// as the value it reads as: its eight digits and a power of ten that a
// double holds exactly give the correctly rounded value in one step, which
// is what reading its text gives. False for the powers beyond, left to the
// reading of the text.
inline bool WrittenValue(const char* d, bool negative, double& value) noexcept {
  // Where arithmetic is carried out wider than double (x87), the step
  // could round twice.
#if FLT_EVAL_METHOD != 0
  (void)d;
  (void)negative;
  (void)value;
  return false;
#endif
  static constexpr double Tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  auto digit = [d](int i) { return static_cast<std::uint32_t>(d[i] - '0'); };
  const std::uint32_t digits = digit(0) * 10000000u + digit(2) * 1000000u + digit(3) * 100000u +
                               digit(4) * 10000u + digit(5) * 1000u + digit(6) * 100u + digit(7) * 10u + digit(8);
  const int exponent = static_cast<int>(digit(11) * 10 + digit(12));
  const int power = (d[10] == '-' ? -exponent : exponent) - 7;
  if (power > 22 || power < -22) return false;
  const double magnitude =
      power >= 0 ? static_cast<double>(digits) * Tens[power] : static_cast<double>(digits) / Tens[-power];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The words of a line, [begin, end) each, to take.
template <class Take>
void ForEachWord(std::string_view text, Take take) {
  using namespace token_bytes;
  const char* const base = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  // Rows are short: their white space found 16 bytes at a time, as bits.
  if (size < 64) {
    std::uint64_t space = ~std::uint64_t{0} << size;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
      const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\v')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\f'))));
      space |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(blank))} << i;
    }
    for (; i < size; ++i) space |= std::uint64_t{KindOf(base[i]) == bkSpace} << i;
    for (std::uint64_t word = ~space; word != 0;) {
      const auto begin = static_cast<unsigned>(__builtin_ctzll(word));
      const auto end = begin + static_cast<unsigned>(__builtin_ctzll(space >> begin));
      take(base + begin, base + end);
      word &= ~std::uint64_t{0} << end;
    }
    return;
  }
#endif
  const char* p = base;
  const char* const end = base + size;
  for (;;) {
    while (p != end && KindOf(*p) != bkToken) ++p;
    if (p == end) return;
    const char* word = p;
    while (p != end && KindOf(*p) == bkToken) ++p;
    take(word, p);
  }
}

// With written, the words in written form are told (and read by their
// digits where they can be), as a fast path may: the values are the same.
void Classify(TextLine& line, bool written) {
  line.WordCount = 0;
  line.Numbers = 0;
  line.Written = 0;
  ForEachWord(line.Text, [&line, written](const char* begin, const char* end) {
    const std::string_view text(begin, static_cast<std::size_t>(end - begin));
    const auto at = static_cast<std::size_t>(line.WordCount);
    ++line.WordCount;
    if (at < line.Words.size()) line.Words[at] = text;
    const bool kept = at < line.Values.size();
    const bool told = kept && written && IsWrittenForm(text);
    if (told) {
      line.Written |= 1u << at;
      ++line.Numbers;
      const bool negative = text[0] == '-';
      if (WrittenValue(text.data() + negative, negative, line.Values[at])) return;
    }
    if (std::optional<double> value = RealValue(text)) {
      if (kept) line.Values[at] = *value;
      if (!told) ++line.Numbers;
    }
  });
  line.Row = line.WordCount == 4 && line.Numbers == 4;
}

// What a line that is not what its place wants holds, for the message.
std::string Holding(const TextLine& line) {
  if (line.Numbers == line.WordCount)
    return "the line holds " + std::to_string(line.Numbers) + (line.Numbers == 1 ? " number" : " numbers");
  for (std::size_t i = 0; i < line.Words.size() && i < static_cast<std::size_t>(line.WordCount); ++i)
    if (!RealValue(line.Words[i])) return "\"" + std::string(line.Words[i]) + "\" is no number";
  return "the line holds " + std::to_string(line.WordCount) + " words";
}

// A line's beginning, for a message about a line too long to show.
std::string Beginning(std::string_view text) {
  constexpr std::size_t Shown = 60;
  return text.size() <= Shown ? std::string(text) : std::string(text.substr(0, Shown)) + "...";
}

// Whether the line after the line end at text is one word: a name, never a
// row. Where is where the check ended (past the buffer's end when it could
// not tell yet).
bool OneWordLineAfter(const char* text, const char*& where) noexcept {
  using namespace token_bytes;
  const char* p = PastLineEnd(text);
  if (p == nullptr) {
    where = text + 2;
    return false;
  }
  const char* q = p;
  while (KindOf(*q) == bkToken) ++q;
  where = q + 2;
  const auto length = static_cast<std::size_t>(q - p);
  return length != 0 && length <= TTokenReader::MaxTokenLength && (q[0] == '\n' || (q[0] == '\r' && q[1] == '\n'));
}

// The header blocks, as read.
struct Header {
  bool HasConstants = false;
  bool HasHarmonics = false;
  int Harmonics = 0;
};

// The file's lines, a record's name and rows at a time. Without "#HARMO" a
// record's rows end at the first line that is not one, which is then held
// as the next record's name.
class Lines {
public:
  Lines(TTokenReader& reader, const Header& header) : Reader(reader), Head(header) {}

  enum class Read { Line, End, Error };

  // The next record's name line. End at the end of the input (or where the
  // reader failed: it says so).
  Read NextName() {
    if (Held) {
      Held = false;
    } else if (!Reader.NextLine(Line.Text)) {
      if (Reader.FailureKind() != TTokenReader::Failure::LongLine) return Read::End;
      Reader.Reject(Beginning(Line.Text), NameWanted(),
                    "the line is longer than " + std::to_string(TTokenReader::MaxLineLength) + " characters");
      return Read::Error;
    } else {
      Classify(Line, Reader.FastPaths());
    }
    if (Line.Row) {
      // Four numbers alone stand where a name must: a record with more rows
      // than its count, or a name line left empty.
      Reader.Reject(Beginning(Line.Text), NameWanted(),
                    Head.HasHarmonics ? "a row more than #HARMO " + std::to_string(Head.Harmonics) +
                                            " gives, or a record whose name line is empty"
                                      : "a record whose name line is empty or missing");
      return Read::Error;
    }
    return Read::Line;
  }

  // Row h (from 0) of the record whose name was read last. End where the
  // record has no more rows: after its count, or before a line that is no
  // row once it has one.
  Read NextRow(int h) {
    if (Head.HasHarmonics && h >= Head.Harmonics) return Read::End;
    if (!Head.HasHarmonics && h > 0) {
      // A name that is one word ends the record without being read: the
      // next record may then be read where it stands.
      const char* where = nullptr;
      std::string_view ahead = Reader.Ahead();
      if (!ahead.empty() && OneWordLineAfter(ahead.data(), where)) return Read::End;
    }
    if (!Reader.NextLine(Line.Text)) {
      if (Reader.FailureKind() == TTokenReader::Failure::LongLine) {
        Reader.Reject(Beginning(Line.Text), RowWanted(h),
                      "the line is longer than " + std::to_string(TTokenReader::MaxLineLength) + " characters");
        return Read::Error;
      }
      // The input ends: inside the record's rows, or after its last.
      return Reader.Failed() || Head.HasHarmonics || h == 0 ? Read::Error : Read::End;
    }
    Classify(Line, Reader.FastPaths());
    if (Line.Row) return Read::Line;
    if (!Head.HasHarmonics && h > 0) {
      Held = true;
      return Read::End;
    }
    std::string note = Holding(Line);
    if (!Head.HasHarmonics) note += "; a record has at least one row";
    Reader.Reject(Beginning(Line.Text), RowWanted(h), std::move(note));
    return Read::Error;
  }

  // Whether the next record's name line has been read already.
  bool HoldsName() const noexcept { return Held; }
  // The line to read into before the records, and the word that it is the
  // first record's name.
  TextLine& Current() noexcept { return Line; }
  void HoldCurrent() noexcept { Held = true; }
  const TextLine& Last() const noexcept { return Line; }

private:
  static std::string NameWanted() {
    return "a record's name (a line of at most " + std::to_string(TTokenReader::MaxLineLength) + " characters)";
  }
  std::string RowWanted(int h) const {
    std::string text = "a row of four coefficients (harmonic " + std::to_string(h + 1);
    if (Head.HasHarmonics) text += " of " + std::to_string(Head.Harmonics);
    return text + ")";
  }

  TTokenReader& Reader;
  const Header& Head;
  TextLine Line;
  bool Held = false;
};

// The lines before the first record: the header blocks, each on a line of
// its own, and lines of remarks starting with '#', each written where it
// stands. Line then holds the first record's name line, unless the input
// ended (End) or a header line is not whole (Error).
Lines::Read ReadHeader(TTokenReader& reader, TOutputFile* output, Header& header, TextLine& line) {
  for (;;) {
    if (!reader.NextLine(line.Text)) {
      if (reader.FailureKind() != TTokenReader::Failure::LongLine) return Lines::Read::End;
      reader.Reject(Beginning(line.Text), "a line of at most " + std::to_string(TTokenReader::MaxLineLength) +
                                               " characters");
      return Lines::Read::Error;
    }
    Classify(line, false);
    if (line.Text[0] != '#') return Lines::Read::Line;
    const std::string_view keyword = line.Words[0];
    const bool constants = keyword == "#CONST";
    if (!constants && keyword != "#HARMO") {
      if (output != nullptr) WriteName(*output, line.Text);
      continue;
    }
    bool& had = constants ? header.HasConstants : header.HasHarmonics;
    const int values = line.WordCount - 1;
    if (had || values != (constants ? 4 : 1)) {
      std::string expected = constants ? "a #CONST line of four constants" : "a #HARMO line of one count";
      std::string note = had ? "the file has a " + std::string(keyword) + " line already"
                             : "the line holds " + std::to_string(values) + (values == 1 ? " value" : " values") +
                                   " after " + std::string(keyword);
      reader.Reject(Beginning(line.Text), std::move(expected), std::move(note));
      return Lines::Read::Error;
    }
    if (constants) {
      if (output != nullptr) {
        output->Write("#CONST");
        for (std::size_t i = 1; i < 5; ++i) {
          output->Put(' ');
          output->Write(line.Words[i]);
        }
        output->EndLine();
      }
    } else {
      std::optional<std::int32_t> count = IntegerValue(line.Words[1], 0, INT32_MAX);
      if (!count) {
        reader.Reject(line.Words[1], "a count of harmonics (a whole number from 0 to " + std::to_string(INT32_MAX) + ")");
        return Lines::Read::Error;
      }
      header.Harmonics = *count;
      if (output != nullptr) {
        output->Write("#HARMO ");
        output->Write(line.Words[1]);
        output->EndLine();
      }
    }
    had = true;
  }
}

}  // namespace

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

// A record's signed area summed row by row, as both ways of reading a
// record sum it, so that they agree to the bit.
class AreaSum {
public:
  // The next harmonic's values as written (EfdWrittenValue).
  void Add(Harmonic written) noexcept {
    N += 1.0;
    // Values beyond 2^±400, whose products the sum cannot hold, are summed
    // scaled by a power of two near the largest yet; the others as they
    // are. Every scaling is exact but for what lies far below the largest,
    // which the sum cannot hold anyway.
    double largest = 0;
    for (double value : written) largest = std::max(largest, std::abs(value));
    if (std::isfinite(largest) && largest > 0) {
      const int own = largest > 0x1p400 || largest < 0x1p-400 ? std::ilogb(largest) : 0;
      if (!Scaled || own > Exponent) {
        if (Scaled) Sum = std::ldexp(Sum, 2 * (Exponent - own));
        Exponent = own;
        Scaled = true;
      }
    }
    if (Exponent != 0)
      for (double& value : written) value = std::ldexp(value, -Exponent);
    Sum += N * (written[0] * written[3] - written[1] * written[2]);
  }
  Area Total() const noexcept { return Area{std::numbers::pi * Sum, 2 * Exponent}; }

private:
  double N = 0.0;
  double Sum = 0.0;
  int Exponent = 0;  // the values are summed scaled by 2^-Exponent
  bool Scaled = false;
};

// A field of a row in written form, " [-]D.DDDDDDDe[+-]DD".
inline bool WrittenFieldValue(const char* field, double& value) noexcept {
  return WrittenValue(field + 2, field[1] == '-', value);
}

// The area of rows as the row format lays them out (each row and a line
// end), from their text; false where a value is left to its text.
bool AreaOfRows(const char* rows, int harmonics, Area& area) noexcept {
  AreaSum sum;
  for (int h = 0; h < harmonics; ++h, rows += row_text::Length + 2) {
    Harmonic written;
    for (std::size_t i = 0; i < 4; ++i)
      if (!WrittenFieldValue(rows + 15 * i, written[i])) return false;
    sum.Add(written);
  }
  area = sum.Total();
  return true;
}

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

// A row read whole with the fast paths on, field by field: a word in
// written form by its text, any other by its value.
void WriteRowFields(TOutputFile& output, const TextLine& line, unsigned negatedFields) {
  char row[CoefficientRowCapacity];
  char* out = row;
  for (std::size_t i = 0; i < 4; ++i) {
    const bool negated = ((negatedFields >> i) & 1u) != 0;
    if ((line.Written >> i & 1u) != 0) {
      out = PutWrittenField(out, line.Words[i], negated);
      continue;
    }
    const double value = line.Values[i];
    char field[CoefficientWidth];
    out = PutCoefficientField(out, field, FormatCoefficient(negated ? -value : value, field), i == 0);
  }
  output.Write(std::string_view(row, static_cast<std::size_t>(out - row)));
  output.EndLine();
}

// The rows a record's count allows: its own, or without one as many as follow.
int RowsAllowed(const Header& header) noexcept {
  return header.HasHarmonics ? header.Harmonics : std::numeric_limits<int>::max();
}

// The rows of a record stream straight through, those that turned says
// written turned.
TConvertResult StreamRows(TTokenReader& reader, Lines& lines, TOutputFile* output, const Header& header,
                          bool reversed, TurnedHarmonics turned) {
  const int harmonics = RowsAllowed(header);
  const bool fast = reader.FastPaths() && output != nullptr;
  for (int h = 0; h < harmonics; ++h) {
    const bool turnedRow = Turns(turned, h + 1);
    if (fast) {
      // Rows that are not turned go by their text, as many together as
      // follow one another.
      const int alike = turned == TurnedHarmonics::None ? harmonics - h : turnedRow ? 0 : 1;
      const int done = alike == 0 ? 0 : ConvertRowsText(reader, *output, alike, reversed);
      if (done != 0) {
        h += done - 1;
        continue;
      }
    }
    switch (lines.NextRow(h)) {
    case Lines::Read::Line: break;
    case Lines::Read::End: return crDone;
    case Lines::Read::Error: return crCoefficientsMissing;
    }
    if (output == nullptr) continue;
    if (fast)
      WriteRowFields(*output, lines.Last(), NegatedFields(reversed, turnedRow));
    else
      WriteHarmonic(*output, lines.Last().Values, reversed, turnedRow);
  }
  return crDone;
}

// The rows of a record held until the transform has seen its area:
// pi * sum over n of n * (a_n d_n - b_n c_n), summed as they come. Positive
// when the contour runs counter-clockwise with x to the right and y up; 0
// for a degenerate one; not a number where non-finite values leave it
// undefined. Negating b and d, as the reversal does, negates it exactly.
TConvertResult DecideRows(TTokenReader& reader, Lines& lines, TOutputFile* output, const Header& header,
                          Transform& transform, std::vector<Harmonic>& held) {
  const int harmonics = RowsAllowed(header);
  held.clear();
  const bool hold = output != nullptr || transform.Looks();
  AreaSum sum;
  for (int h = 0; h < harmonics; ++h) {
    const Lines::Read read = lines.NextRow(h);
    if (read == Lines::Read::End) break;
    if (read == Lines::Read::Error) {
      if (output != nullptr)
        for (const Harmonic& row : held) WriteHarmonic(*output, row, false);
      return crCoefficientsMissing;
    }
    const TextLine& line = lines.Last();
    Harmonic written;
    for (std::size_t i = 0; i < 4; ++i) {
      // A value in written form reads back as itself: no need to write it to know.
      const bool asWritten = (line.Written >> i & 1u) != 0;
      written[i] = asWritten ? line.Values[i] : EfdWrittenValue(line.Values[i]);
    }
    sum.Add(written);
    if (hold) {
      if (held.size() == MaxHeldHarmonics) throw RecordTooLarge();
      held.push_back(line.Values);
    }
  }
  if (transform.Looks()) transform.Look(held);
  bool reverse = transform.Decide(reader.RecordName(), sum.Total());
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
// record is not such a one, or its pass is Decide (then decided tells the
// caller to take that pass for that record), or the input ends. Without a
// count a record is taken with the default's rows only where a name of one
// word follows them, which no row can be.
void ConvertInBuffer(TTokenReader& reader, TOutputFile* output, const Header& header, Transform& transform,
                    bool& decided) {
  const bool avx2 = reader.Avx2();
  const bool counted = header.HasHarmonics;
  const int harmonics = counted ? header.Harmonics : DefaultHarmonics;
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
    if (!counted && !OneWordLineAfter(scan.RowsEnd, record.Needed)) return record;
    const char* const rowsText = scan.RowsEnd + 2 - rowBytes;
    const Transform::Pass pass = transform.Begin();
    bool reversed = pass == Transform::Pass::Reverse;
    if (pass == Transform::Pass::Decide) {
      // Decided on the area of the rows' text where the values allow.
      Area area;
      if (!AreaOfRows(rowsText, harmonics, area)) {
        decided = true;
        record.Stop = true;
        return record;
      }
      reversed = transform.Decide(std::string_view(name, static_cast<std::size_t>(rowsText - 2 - name)), area);
    }
    // The last field, as a token: taken before its sign may change. Each
    // record's name and rows end in a line end.
    record.LastToken = scan.RowsEnd - CoefficientWidth + (scan.RowsEnd[-14] == '-' ? 1 : 2);
    record.LastTokenEnd = scan.RowsEnd;
    record.LineEnds = harmonics + 1;
    record.End = scan.RowsEnd + 2;
    if (output == nullptr) return record;
    char* const rows = reader.Changeable(rowsText);
    const TurnedHarmonics turned = transform.Turned();
    if (turned == TurnedHarmonics::None) {
      if (reversed) row_text::NegateRows(rows, harmonics);
    } else {
      for (int h = 0; h < harmonics; ++h)
        row_text::NegateFields(rows + static_cast<std::size_t>(h) * (row_text::Length + 2),
                               NegatedFields(reversed, Turns(turned, h + 1)));
    }
    return record;
  });
}

}  // namespace

TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform) {
  Header header;
  Lines lines(reader, header);
  switch (ReadHeader(reader, output, header, lines.Current())) {
  case Lines::Read::Line: lines.HoldCurrent(); break;
  case Lines::Read::End: return reader.Failed() ? crCoefficientsMissing : crDone;
  case Lines::Read::Error: return crCoefficientsMissing;
  }

  std::vector<Harmonic> held;
  if (output != nullptr || transform.Looks())
    held.reserve(header.HasHarmonics ? std::min(static_cast<std::size_t>(header.Harmonics), ReservedHarmonics)
                                     : static_cast<std::size_t>(DefaultHarmonics));
  // A pass that looks at each record's rows holds them all: it has nothing
  // to take where it stands.
  const bool inPlace = reader.FastPaths() && !transform.Looks();
  bool decided = false;  // Begin said Decide for the next record already
  for (;;) {
    // Not where the next name has been read already.
    if (inPlace && !lines.HoldsName()) ConvertInBuffer(reader, output, header, transform, decided);
    // Nothing more can reach a failed output: reading on would be for nothing.
    if (output != nullptr && output->Failed()) return crDone;
    switch (lines.NextName()) {
    case Lines::Read::Line: break;
    case Lines::Read::End: return reader.Failed() ? crCoefficientsMissing : crDone;
    case Lines::Read::Error: return crCoefficientsMissing;
    }
    reader.MarkRecord(lines.Last().Text);
    if (output != nullptr) WriteName(*output, reader.RecordName());
    const Transform::Pass pass = decided ? Transform::Pass::Decide : transform.Begin();
    decided = false;
    TConvertResult result = pass == Transform::Pass::Decide
                                ? DecideRows(reader, lines, output, header, transform, held)
                                : StreamRows(reader, lines, output, header, pass == Transform::Pass::Reverse,
                                             transform.Turned());
    if (result != crDone) return result;
    reader.EndRecord();
  }
}

}  // namespace efd
