#include "ReverseEfdFile.h"

#include "CoefficientRow.h"
#include "TokenValues.h"

namespace {

constexpr int DefaultHarmonics = 20;

// Copies the current token after one space.
void WriteSpacedToken(TTokenReader& reader, TOutputFile* output) {
  if (output == nullptr) return;
  output->Put(' ');
  output->Write(reader.Token());
}

void WriteKeyword(TOutputFile* output, std::string_view keyword) {
  if (output != nullptr) output->Write(keyword);
}

void EndLine(TOutputFile* output) {
  if (output != nullptr) output->EndLine();
}

}  // namespace

bool CopyEfdHeader(TTokenReader& reader, TOutputFile* output, int& harmonics) {
  // Constants block: copied, never interpreted. An input that ends inside a
  // header block is a format error, never a clean end.
  if (reader.NextToken()) {
    if (reader.Token() == "#CONST") {
      WriteKeyword(output, "#CONST");
      for (int i = 0; i < 4; ++i) {
        if (!reader.NextToken()) return false;
        WriteSpacedToken(reader, output);
      }
      EndLine(output);
    } else {
      reader.PutBack();
    }
  }

  harmonics = DefaultHarmonics;
  if (reader.NextToken()) {
    if (reader.Token() == "#HARMO") {
      WriteKeyword(output, "#HARMO");
      if (!reader.NextToken()) return false;
      WriteSpacedToken(reader, output);
      EndLine(output);
      harmonics = IntValue(reader.Token());
    } else {
      reader.PutBack();
    }
  }
  return true;
}

void WriteEfdRow(TOutputFile& output, const double (&row)[4]) noexcept {
  output.Commit(FormatCoefficientRow(row, output.Reserve(CoefficientRowCapacity)));
  output.EndLine();
}

TConvertResult ReverseEfdFile(TTokenReader& reader, TOutputFile& output) {
  int harmonics = DefaultHarmonics;
  if (!CopyEfdHeader(reader, &output, harmonics)) return crCoefficientsMissing;

  for (;;) {
    if (!reader.NextToken()) return reader.Failed() ? crCoefficientsMissing : crDone;
    reader.MarkRecord();
    output.Write(reader.Token());
    output.EndLine();
    for (int harmonic = 0; harmonic < harmonics; ++harmonic) {
      double row[4];
      for (double& value : row) {
        if (!reader.NextToken()) return crCoefficientsMissing;
        value = RealValue(reader.Token());
      }
      row[1] = -row[1];
      row[3] = -row[3];
      WriteEfdRow(output, row);
    }
  }
}
