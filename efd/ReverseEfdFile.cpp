#include "ReverseEfdFile.h"

#include "CoefficientRow.h"
#include "TokenValues.h"

namespace {

constexpr int DefaultHarmonics = 20;

// Copies the current token after one space.
void WriteSpacedToken(TTokenReader& reader, TOutputFile& output) {
  output.Put(' ');
  output.Write(reader.Token());
}

}  // namespace

TConvertResult ReverseEfdFile(TTokenReader& reader, TOutputFile& output) {
  // Constants block: copied, never interpreted. An input that ends inside a
  // header block is a format error, never a clean end.
  if (reader.NextToken()) {
    if (reader.Token() == "#CONST") {
      output.Write("#CONST");
      for (int i = 0; i < 4; ++i) {
        if (!reader.NextToken()) return crCoefficientsMissing;
        WriteSpacedToken(reader, output);
      }
      output.EndLine();
    } else {
      reader.PutBack();
    }
  }

  int harmonics = DefaultHarmonics;
  if (reader.NextToken()) {
    if (reader.Token() == "#HARMO") {
      output.Write("#HARMO");
      if (!reader.NextToken()) return crCoefficientsMissing;
      WriteSpacedToken(reader, output);
      output.EndLine();
      harmonics = IntValue(reader.Token());
    } else {
      reader.PutBack();
    }
  }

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
      output.Commit(FormatCoefficientRow(row, output.Reserve(CoefficientRowCapacity)));
      output.EndLine();
    }
  }
}
