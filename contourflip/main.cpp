// contourflip: the converters' conversion run from the command line.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionRun.h"
#include "ReverseChainFile.h"
#include "ReverseEfdFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Program = "contourflip";
constexpr std::string_view Version = "0.8.0";

constexpr std::string_view Usage =
    "Usage: contourflip [--format nef|chc] INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] --output-dir DIR INPUT...\n"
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
    "Options:\n"
    "  --format nef|chc     the format of the input files\n"
    "  --output-dir DIR     convert many files into DIR\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when a file could not be\n"
    "converted, 2 for bad usage.\n";

enum TExit { exSuccess = 0, exFailure = 1, exUsage = 2 };

struct TFormat {
  std::string_view Name;
  TReverseProc Reverse;
};

constexpr TFormat Formats[] = {
    {"nef", ReverseEfdFile},
    {"chc", ReverseChainFile},
};

const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& format : Formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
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

const char* const StandardInputName = "<stdin>";
const char* const StandardOutputName = "<stdout>";

// Reports a finished conversion the way a compiler reports an error: where
// the input stopped and in which record.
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

// The command line shows nothing in boxes: it reports from the run's report.
class TSilentBox final : public TMessageBox {
public:
  void Show(const TMessage&) override {}
};

int ConvertPaths(const std::string& input, const std::string& output, const TFormat& format) {
  TSilentBox box;
  TRunReport report = RunConversion(input, output, format.Reverse, box);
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
int ConvertStandardStreams(const std::string& input, const std::string& output, const TFormat& format) {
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
  TRunReport report = ConvertFiles(in, out, format.Reverse);
  if (!outputIsStandard && std::fclose(out) != 0 && !report.WriteFailed) {
    report.WriteFailed = true;
    report.SystemError = errno;
  }
  if (!inputIsStandard) std::fclose(in);
  return ReportOutcome(report, inputIsStandard ? StandardInputName : input,
                       outputIsStandard ? StandardOutputName : output);
}

int ConvertIntoFolder(const std::vector<std::string>& inputs, const std::string& folder,
                      const TFormat* forced) {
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
      status = ConvertPaths(input, output, *format);
    }
    if (status != exSuccess) ++failed;
  }
  std::size_t converted = inputs.size() - static_cast<std::size_t>(failed);
  std::fprintf(stderr, "%s: %zu of %zu file%s converted, %d failed\n", Program.data(), converted,
               inputs.size(), inputs.size() == 1 ? "" : "s", failed);
  return failed == 0 ? exSuccess : exFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  std::string formatName;
  bool formatGiven = false;
  std::string folder;
  bool folderGiven = false;
  bool optionsEnded = false;

  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (optionsEnded || argument == "-" || argument.rfind("--", 0) != 0) {
      if (!optionsEnded && argument.size() > 1 && argument[0] == '-' && argument != "-")
        return UsageError("unknown option " + argument);
      paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help") {
      std::fputs(Usage.data(), stdout);
      return exSuccess;
    }
    if (argument == "--version") {
      std::printf("%s %s\n", Program.data(), Version.data());
      return exSuccess;
    }
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    if (auto equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    if (name != "--format" && name != "--output-dir") return UsageError("unknown option " + name);
    if (!hasValue) {
      if (i + 1 == argc) return UsageError("option " + name + " needs a value");
      value = argv[++i];
    }
    if (name == "--format") {
      formatName = value;
      formatGiven = true;
    } else {
      folder = value;
      folderGiven = true;
    }
  }

  const TFormat* forced = nullptr;
  if (formatGiven && (forced = FindFormat(formatName)) == nullptr)
    return UsageError("unknown format '" + formatName + "' (use nef or chc)");

  if (folderGiven) {
    if (folder.empty()) return UsageError("empty folder name");
    if (paths.empty()) return UsageError("no input files");
    return ConvertIntoFolder(paths, folder, forced);
  }

  if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
  const std::string& input = paths[0];
  const std::string& output = paths[1];
  if (input.empty() || output.empty()) return UsageError("empty file name");
  const TFormat* format = forced;
  if (format == nullptr) format = FormatOfPath(input == "-" ? output : input);
  if (format == nullptr)
    return UsageError("cannot tell the format of " + input + " from its name; use --format nef or --format chc");

  if (input == "-" || output == "-") return ConvertStandardStreams(input, output, *format);
  return ConvertPaths(input, output, *format);
}
