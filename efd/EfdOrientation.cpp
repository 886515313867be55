#include "EfdOrientation.h"

#include <algorithm>
#include <cstddef>
#include <numbers>
#include <vector>

#include "CoefficientRow.h"
#include "ReverseEfdFile.h"
#include "TokenValues.h"

double EfdSignedArea(std::span<const TEfdHarmonic> harmonics) noexcept {
  double sum = 0.0;
  double n = 0.0;
  for (const TEfdHarmonic& h : harmonics) {
    n += 1.0;
    sum += n * (h[0] * h[3] - h[1] * h[2]);
  }
  return std::numbers::pi * sum;
}

double EfdWrittenValue(double value) noexcept {
  char text[16];
  std::size_t length = FormatCoefficient(value, text);
  return RealValue(std::string_view(text, length));
}

namespace {

// A bogus harmonic count must not reserve memory the file never fills.
constexpr int ReservedHarmonics = 1024;

void WriteRows(TOutputFile& output, const std::vector<TEfdHarmonic>& rows, bool reverse) {
  for (const TEfdHarmonic& h : rows) {
    double row[4] = {h[0], h[1], h[2], h[3]};
    if (reverse) {
      row[1] = -row[1];
      row[3] = -row[3];
    }
    WriteEfdRow(output, row);
  }
}

}  // namespace

TConvertResult OrientEfdFile(TTokenReader& reader, TOutputFile* output, const TEfdChoice& choose) {
  int harmonics = 0;
  if (!CopyEfdHeader(reader, output, harmonics)) return crCoefficientsMissing;

  std::vector<TEfdHarmonic> rows;
  rows.reserve(static_cast<std::size_t>(std::clamp(harmonics, 0, ReservedHarmonics)));
  for (;;) {
    if (!reader.NextToken()) return reader.Failed() ? crCoefficientsMissing : crDone;
    reader.MarkRecord();
    if (output != nullptr) {
      output->Write(reader.Token());
      output->EndLine();
    }
    rows.clear();
    for (int harmonic = 0; harmonic < harmonics; ++harmonic) {
      TEfdHarmonic row;
      for (double& value : row) {
        if (!reader.NextToken()) {
          if (output != nullptr) WriteRows(*output, rows, false);
          return crCoefficientsMissing;
        }
        value = EfdWrittenValue(RealValue(reader.Token()));
      }
      rows.push_back(row);
    }
    bool reverse = choose(TEfdRecord{reader.RecordName(), EfdSignedArea(rows)});
    if (output != nullptr) WriteRows(*output, rows, reverse);
  }
}
