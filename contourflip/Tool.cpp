#include "Tool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "ReverseChainFile.h"
#include "ReverseEfdFile.h"

namespace fs = std::filesystem;

const std::string_view Usage =
    "Usage: contourflip [--format nef|chc] INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --to ccw|cw INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] --to ccw|cw --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --report FILE...\n"
    "\n"
    "Reverses the orientation of every closed contour in a shape file: clockwise\n"
    "contours become counter-clockwise, and the reverse.\n"
    "  nef  normalized elliptic Fourier descriptors: b and d of each harmonic negated\n"
    "  chc  8-direction chain codes: codes written last to first, each turned\n"
    "\n"
    "The format comes from INPUT's extension (.nef or .chc, any case) unless\n"
    "--format is given. '-' as INPUT reads standard input, as OUTPUT writes\n"
    "standard output. With --output-dir each INPUT is written to DIR under its\n"
    "own name, and a failed file does not stop the others.\n"
    "\n"
    "Counter-clockwise (ccw) means a positive signed area with x to the right and\n"
    "y up; chain codes count Freeman's way: 0 is +x, 2 is +y, 4 is -x, 6 is -y.\n"
    "--report lists each record of each FILE on standard output, tab-separated:\n"
    "file, record, orientation (ccw, cw, degenerate or invalid), signed area, and\n"
    "'open' for a chain that does not return to its start. --to converts like\n"
    "the plain command but reverses only the records not yet running the wanted\n"
    "way; the others, degenerate and invalid ones too, are written unreversed.\n"
    "\n"
    "Options:\n"
    "  --format nef|chc     the format of the input files\n"
    "  --output-dir DIR     convert many files into DIR\n"
    "  --to ccw|cw          make every record run this way; counts on standard error\n"
    "  --report             list the orientation of every record of the files\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every file converted (or was read), 1 when a file could\n"
    "not be, 2 for bad usage.\n";

namespace {

constexpr TFormat Formats[] = {
    {"nef", fkNef, ReverseEfdFile},
    {"chc", fkChc, ReverseChainFile},
};

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The command line shows nothing in boxes: it reports from the run's report.
class TSilentBox final : public TMessageBox {
public:
  void Show(const TMessage&) override {}
};

int ConvertPaths(const std::string& input, const std::string& output, TReverseProc reverse) {
  TSilentBox box;
  TRunReport report = RunConversion(input, output, reverse, box);
  switch (report.Stage) {
  case rsNoPath:
    return UsageError("empty file name");
  case rsSameFile:
    Complain(input + ": " + std::string(SameFileMessage.Text) + " (" + output + ")");
    return exFailure;
  case rsInputNotOpened:
    Complain("cannot open input file " + input + ": " + Reason(report.SystemError));
    return exFailure;
  case rsOutputNotOpened:
    Complain("cannot create output file " + output + ": " + Reason(report.SystemError));
    return exFailure;
  case rsConverted:
    break;
  }
  return ReportOutcome(report, input, output);
}

// The same conversion with standard input or output in place of a file.
int ConvertStandardStreams(const std::string& input, const std::string& output, TReverseProc reverse) {
  int error = 0;
  bool inputIsStandard = input == "-";
  bool outputIsStandard = output == "-";
  std::FILE* in = inputIsStandard ? stdin : OpenInputFile(input, error);
  if (in == nullptr) {
    Complain("cannot open input file " + input + ": " + Reason(error));
    return exFailure;
  }
  std::FILE* out = outputIsStandard ? stdout : OpenOutputFile(output, error);
  if (out == nullptr) {
    Complain("cannot create output file " + output + ": " + Reason(error));
    if (!inputIsStandard) std::fclose(in);
    return exFailure;
  }
  TRunReport report = ConvertFiles(in, out, reverse);
  if (!outputIsStandard && std::fclose(out) != 0 && !report.WriteFailed) {
    report.WriteFailed = true;
    report.SystemError = errno;
  }
  if (!inputIsStandard) std::fclose(in);
  return ReportOutcome(report, inputIsStandard ? StandardInputName : input,
                       outputIsStandard ? StandardOutputName : output);
}

}  // namespace

const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& format : Formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

const TFormat* FormatOfPath(const std::string& path) {
  std::string extension = Lowered(fs::path(path).extension().string());
  if (extension.size() < 2) return nullptr;
  return FindFormat(std::string_view(extension).substr(1));
}

void Complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", Program.data(), text.c_str());
}

int UsageError(const std::string& text) {
  Complain(text);
  std::fputs(Usage.data(), stderr);
  return exUsage;
}

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

int ReportOutcome(const TRunReport& report, const std::string& input, const std::string& output) {
  if (report.WriteFailed) {
    Complain(output + ": " + std::string(WriteFailedMessage.Text) + ": " + Reason(report.SystemError));
    return exFailure;
  }
  if (report.Result == crDone) return exSuccess;
  std::string text = input + ":" + std::to_string(report.Line) + ": " +
                     std::string(ResultMessage(report.Result).Text);
  if (!report.RecordName.empty()) text += " (record " + report.RecordName + ")";
  Complain(text);
  if (report.SystemError != 0) Complain(input + ": read error: " + Reason(report.SystemError));
  return exFailure;
}

int ConvertOne(const std::string& input, const std::string& output, TReverseProc reverse) {
  if (input == "-" || output == "-") return ConvertStandardStreams(input, output, reverse);
  return ConvertPaths(input, output, reverse);
}

int ConvertIntoFolder(const std::vector<std::string>& inputs, const std::string& folder,
                      const TFormat* forced, const TConvertFile& convert) {
  int failed = 0;
  std::set<std::string> written;
  for (const std::string& input : inputs) {
    const TFormat* format = forced != nullptr ? forced : FormatOfPath(input);
    std::string name = fs::path(input).filename().string();
    std::string output = (fs::path(folder) / name).string();
    int status = exFailure;
    if (input == "-") {
      Complain("standard input cannot be converted into a folder");
    } else if (format == nullptr) {
      Complain(input + ": cannot tell the format from the file name; use --format nef or --format chc");
    } else if (name.empty()) {
      Complain(input + ": not a file name");
    } else if (!written.insert(output).second) {
      // Two inputs of one name would write one output: keep the first.
      Complain(input + ": another input of this name was already written to " + output);
    } else {
      status = convert(input, output, *format);
    }
    if (status != exSuccess) ++failed;
  }
  std::size_t converted = inputs.size() - static_cast<std::size_t>(failed);
  std::fprintf(stderr, "%s: %zu of %zu file%s converted, %d failed\n", Program.data(), converted,
               inputs.size(), inputs.size() == 1 ? "" : "s", failed);
  return failed == 0 ? exSuccess : exFailure;
}
