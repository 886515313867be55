#include "OrientCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ChainOrientation.h"
#include "EfdOrientation.h"
#include "TextInput.h"
#include "TokenReader.h"

namespace {

constexpr std::string_view OrientationNames[] = {"ccw", "cw", "degenerate", "invalid"};

TOrientation EfdOrientation(double area) noexcept {
  if (std::isnan(area)) return orInvalid;
  if (area > 0) return orCounterClockwise;
  if (area < 0) return orClockwise;
  return orDegenerate;
}

TOrientation ChainOrientation(const TChainShape& shape) noexcept {
  if (!shape.Valid) return orInvalid;
  if (shape.TwiceArea > 0) return orCounterClockwise;
  if (shape.TwiceArea < 0) return orClockwise;
  return orDegenerate;
}

std::string EfdAreaText(double area) {
  if (std::isnan(area)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", area);
  return text;
}

// Half of an integer, exactly.
std::string ChainAreaText(const TChainShape& shape) {
  if (!shape.Valid) return "";
  std::int64_t twice = shape.TwiceArea;
  std::string text = twice < 0 ? "-" : "";
  std::uint64_t magnitude = twice < 0 ? 0 - static_cast<std::uint64_t>(twice) : static_cast<std::uint64_t>(twice);
  text += std::to_string(magnitude / 2);
  if (magnitude % 2 != 0) text += ".5";
  return text;
}

// ---- --report

// One file's records as report lines on standard output.
class TReportWriter {
public:
  explicit TReportWriter(std::string file) : File(std::move(file)) {}

  void Line(std::string_view record, TOrientation orientation, const std::string& area,
            std::string_view closure) const {
    std::printf("%s\t%.*s\t%s\t%s\t%.*s\n", File.c_str(), static_cast<int>(record.size()), record.data(),
                OrientationNames[orientation].data(), area.c_str(), static_cast<int>(closure.size()),
                closure.data());
  }

private:
  std::string File;
};

TConvertResult ReportRecords(TTokenReader& reader, const TFormat& format, const TReportWriter& writer) {
  if (format.Kind == fkNef) {
    return OrientEfdFile(reader, nullptr, [&](const TEfdRecord& record) {
      writer.Line(record.Name, EfdOrientation(record.Area), EfdAreaText(record.Area), "");
      return false;
    });
  }
  return OrientChainFile(reader, nullptr, [&](const TChainRecord& record) {
    std::string_view closure = record.Shape.Valid && !record.Shape.Closed ? "open" : "";
    writer.Line(record.Name, ChainOrientation(record.Shape), ChainAreaText(record.Shape), closure);
    return false;
  });
}

int ReportFile(const std::string& file, const TFormat* forced) {
  const TFormat* format = forced != nullptr ? forced : FormatOfPath(file);
  if (format == nullptr) {
    Complain(file + ": cannot tell the format from the file name; use --format nef or --format chc");
    return exFailure;
  }
  bool standard = file == "-";
  int error = 0;
  std::FILE* in = standard ? stdin : OpenInputFile(file, error);
  if (in == nullptr) {
    Complain("cannot open input file " + file + ": " + Reason(error));
    return exFailure;
  }
  std::string name = standard ? StandardInputName : file;
  TRunReport report;
  report.Stage = rsConverted;
  {
    TFileInput source(in);
    TTokenReader reader(source);
    report.Result = ReportRecords(reader, *format, TReportWriter(name));
    report.Line = reader.Line();
    report.RecordName = reader.RecordName();
    if (reader.Failed()) report.SystemError = reader.ReadError();
  }
  if (!standard) std::fclose(in);
  return ReportOutcome(report, name, StandardOutputName);
}

// ---- --to

struct TTally {
  bool Ran = false;
  long Reversed = 0;
  long Kept = 0;
  long Degenerate = 0;
  long Invalid = 0;

  void Add(const TTally& other) {
    Reversed += other.Reversed;
    Kept += other.Kept;
    Degenerate += other.Degenerate;
    Invalid += other.Invalid;
  }
};

// A reversal routine is a plain function, so the wanted orientation and the
// counts of the file being converted live here.
TOrientation Wanted = orCounterClockwise;
TTally Tally;

bool Decide(TOrientation orientation) {
  switch (orientation) {
  case orDegenerate:
    ++Tally.Degenerate;
    return false;
  case orInvalid:
    ++Tally.Invalid;
    return false;
  default:
    if (orientation == Wanted) {
      ++Tally.Kept;
      return false;
    }
    ++Tally.Reversed;
    return true;
  }
}

TConvertResult OrientEfd(TTokenReader& reader, TOutputFile& output) {
  Tally.Ran = true;
  return OrientEfdFile(reader, &output,
                       [](const TEfdRecord& record) { return Decide(EfdOrientation(record.Area)); });
}

TConvertResult OrientChain(TTokenReader& reader, TOutputFile& output) {
  Tally.Ran = true;
  return OrientChainFile(reader, &output,
                         [](const TChainRecord& record) { return Decide(ChainOrientation(record.Shape)); });
}

TReverseProc OrientProc(const TFormat& format) {
  return format.Kind == fkNef ? OrientEfd : OrientChain;
}

void WriteTally(const std::string& what, const TTally& tally) {
  std::fprintf(stderr, "%s: %s: %ld reversed, %ld kept, %ld degenerate, %ld invalid\n", Program.data(),
               what.c_str(), tally.Reversed, tally.Kept, tally.Degenerate, tally.Invalid);
}

// Converts one file, counting afresh; the counts are written once the
// routine has run, a format error or a failed write included.
int OrientCounted(const std::string& input, const std::string& output, const TFormat& format,
                  TOrientation wanted, TTally& total) {
  Wanted = wanted;
  Tally = TTally{};
  int status = ConvertOne(input, output, OrientProc(format));
  if (Tally.Ran) {
    WriteTally(input == "-" ? StandardInputName : input, Tally);
    total.Add(Tally);
  }
  return status;
}

}  // namespace

bool ParseOrientation(std::string_view name, TOrientation& orientation) {
  if (name == OrientationNames[orCounterClockwise]) {
    orientation = orCounterClockwise;
  } else if (name == OrientationNames[orClockwise]) {
    orientation = orClockwise;
  } else {
    return false;
  }
  return true;
}

int ReportFiles(const std::vector<std::string>& files, const TFormat* forced) {
  std::printf("file\trecord\torientation\tarea\tclosure\n");
  int status = exSuccess;
  for (const std::string& file : files) {
    if (ReportFile(file, forced) != exSuccess) status = exFailure;
  }
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain(std::string(StandardOutputName) + ": " + std::string(WriteFailedMessage.Text) + ": " +
             Reason(errno));
    status = exFailure;
  }
  return status;
}

int OrientOne(const std::string& input, const std::string& output, const TFormat& format,
              TOrientation wanted) {
  TTally total;
  return OrientCounted(input, output, format, wanted, total);
}

int OrientIntoFolder(const std::vector<std::string>& inputs, const std::string& folder,
                     const TFormat* forced, TOrientation wanted) {
  TTally total;
  int status = ConvertIntoFolder(inputs, folder, forced,
                                 [&](const std::string& input, const std::string& output, const TFormat& format) {
                                   return OrientCounted(input, output, format, wanted, total);
                                 });
  if (inputs.size() > 1) WriteTally("all files", total);
  return status;
}
