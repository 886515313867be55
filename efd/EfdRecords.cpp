#include "EfdRecords.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include "CoefficientRow.h"
#include "EfdOrientation.h"
#include "TokenValues.h"

namespace efd {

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
      header.HarmonicsToken.assign(reader.Token());
      header.Harmonics = IntValue(reader.Token());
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

bool ReadHarmonic(TTokenReader& reader, Harmonic& harmonic) {
  for (double& value : harmonic) {
    if (!reader.NextToken()) return false;
    value = RealValue(reader.Token());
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

void WriteHarmonic(TOutputFile& output, const Harmonic& harmonic, bool reversed) noexcept {
  double row[4] = {harmonic[0], harmonic[1], harmonic[2], harmonic[3]};
  if (reversed) {
    row[1] = -row[1];
    row[3] = -row[3];
  }
  output.Commit(FormatCoefficientRow(row, output.Reserve(CoefficientRowCapacity)));
  output.EndLine();
}

RecordTooLarge::RecordTooLarge()
    : std::runtime_error("record too large to hold: more than " + std::to_string(MaxHeldBytes >> 20) +
                         " MB of coefficients") {}

namespace {

// A bogus harmonic count must not reserve memory the file never fills.
constexpr std::size_t ReservedHarmonics = 1024;
constexpr std::size_t MaxHeldHarmonics = MaxHeldBytes / sizeof(Harmonic);

// The rows of a record stream straight through.
TConvertResult StreamRows(TTokenReader& reader, TOutputFile* output, int harmonics, bool reversed) {
  for (int h = 0; h < harmonics; ++h) {
    Harmonic harmonic;
    if (!ReadHarmonic(reader, harmonic)) return crCoefficientsMissing;
    if (output != nullptr) WriteHarmonic(*output, harmonic, reversed);
  }
  return crDone;
}

// The rows of a record held until the transform has seen its area, summed
// as they come in the same order as EfdSignedArea sums.
TConvertResult DecideRows(TTokenReader& reader, TOutputFile* output, int harmonics, Transform& transform,
                          std::vector<Harmonic>& held) {
  held.clear();
  double n = 0.0;
  double sum = 0.0;
  for (int h = 0; h < harmonics; ++h) {
    Harmonic harmonic;
    if (!ReadHarmonic(reader, harmonic)) {
      if (output != nullptr)
        for (const Harmonic& row : held) WriteHarmonic(*output, row, false);
      return crCoefficientsMissing;
    }
    Harmonic written;
    for (std::size_t i = 0; i < 4; ++i) written[i] = EfdWrittenValue(harmonic[i]);
    n += 1.0;
    sum += n * (written[0] * written[3] - written[1] * written[2]);
    if (output != nullptr) {
      if (held.size() == MaxHeldHarmonics) throw RecordTooLarge();
      held.push_back(harmonic);
    }
  }
  bool reverse = transform.Decide(reader.RecordName(), std::numbers::pi * sum);
  if (output != nullptr)
    for (const Harmonic& row : held) WriteHarmonic(*output, row, reverse);
  return crDone;
}

}  // namespace

TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform) {
  Header header;
  bool complete = ReadHeader(reader, header);
  if (output != nullptr) WriteHeader(*output, header);
  if (!complete) return crCoefficientsMissing;

  std::vector<Harmonic> held;
  if (output != nullptr) held.reserve(std::min(static_cast<std::size_t>(std::max(header.Harmonics, 0)), ReservedHarmonics));
  for (;;) {
    // Nothing more can reach a failed output: reading on would be for nothing.
    if (output != nullptr && output->Failed()) return crDone;
    if (!ReadName(reader)) return reader.Failed() ? crCoefficientsMissing : crDone;
    if (output != nullptr) WriteName(*output, reader.RecordName());
    Transform::Pass pass = transform.Begin();
    TConvertResult result = pass == Transform::Pass::Decide
                                ? DecideRows(reader, output, header.Harmonics, transform, held)
                                : StreamRows(reader, output, header.Harmonics, pass == Transform::Pass::Reverse);
    if (result != crDone) return result;
    reader.EndRecord();
  }
}

}  // namespace efd
