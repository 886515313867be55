// contourflip: the converters' conversion run from the command line, and the
// orientation commands that check and normalise whole data sets.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "contourflip/WindowsArguments.h"
#endif

#include "contourflip/AlignCommand.h"
#include "contourflip/ConvertCommands.h"
#include "contourflip/DrawCommand.h"
#include "contourflip/Escaped.h"
#include "files/Console.h"
#include "files/FileSystem.h"
#include "contourflip/Messages.h"
#include "contourflip/OrientCommands.h"
#include "contourflip/ProgressLine.h"
#include "contourflip/Tasks.h"
#include "contourflip/Usage.h"
#include "contourflip/WorkerPool.h"

namespace {

constexpr std::string_view Version = "0.8.0";

#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// --help and --version succeed only when their text got out.
int WriteText(const std::string& text) {
  if (!console::Write(console::Channel::Output, text)) {
    Complain("<stdout>: " + std::string(WriteFailedText) + ": " + files::ErrorText(errno));
    return static_cast<int>(Exit::Failure);
  }
  return static_cast<int>(Exit::Success);
}

// A count of files at a time: 1 or more, in decimal digits.
bool ParseWorkers(const std::string& text, unsigned& workers) {
  constexpr unsigned Most = 1024;
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned value = static_cast<unsigned>(std::stoul(text));
  if (value == 0 || value > Most) return false;
  workers = value;
  return true;
}

// The folder of --output-dir, made with the folders it lies in when it does
// not exist yet, and said so: a name mistyped shows at once.
bool FolderReady(const std::string& folder) {
  bool made = false;
  int error = 0;
  if (files::MakeFolders(folder, made, error)) {
    if (made) Complain("made folder " + Escaped(folder));
    return true;
  }
  Complain("cannot make folder " + Escaped(folder) + ": " + files::ErrorText(error));
  return false;
}

// What the command line gave: a value per option that takes one, when it
// was given (the last one counts), and whether each of the others was.
struct Given {
  std::optional<std::string> FormatName;
  std::optional<std::string> Folder;
  std::optional<std::string> OrientationName;
  std::optional<std::string> Drawing;
  std::optional<std::string> Only;
  std::optional<std::string> Workers;
  std::optional<std::string> MaxCodes;
  bool Report = false, Align = false, YDown = false, Quiet = false;
  bool KeepPartial = false;
  bool Help = false, Version = false;  // taken as soon as they come
  // The paths stay in argv: tens of thousands of them are not copied.
  std::vector<std::string_view> Paths;
};

struct Option {
  std::string_view Name;
  std::string_view Short;  // empty when none; one with a value may have it joined (-j4)
  std::optional<std::string> Given::*Value = nullptr;  // for one that takes a value
  bool Given::*Flag = nullptr;                         // for one that does not
};

constexpr Option Options[] = {
    {"--format", "", &Given::FormatName},     {"--output-dir", "", &Given::Folder},
    {"--to", "", &Given::OrientationName},    {"--draw", "", &Given::Drawing},
    {"--only", "", &Given::Only},             {"--jobs", "-j", &Given::Workers},
    {"--max-codes", "", &Given::MaxCodes},
    {"--report", "", nullptr, &Given::Report}, {"--align", "", nullptr, &Given::Align},
    {"--y-down", "", nullptr, &Given::YDown}, {"--quiet", "", nullptr, &Given::Quiet},
    {"--help", "-h", nullptr, &Given::Help},  {"--version", "", nullptr, &Given::Version},
    {"--keep-partial", "", nullptr, &Given::KeepPartial},
};

const Option* OptionNamed(std::string_view name) {
  for (const Option& option : Options)
    if (option.Name == name) return &option;
  return nullptr;
}

// The option an argument starts with by its short name, and the value
// joined to it.
const Option* ShortOption(std::string_view argument, std::string_view& joined) {
  for (const Option& option : Options) {
    if (option.Short.empty() || argument.rfind(option.Short, 0) != 0) continue;
    if (option.Value == nullptr && argument.size() != option.Short.size()) continue;
    joined = argument.substr(option.Short.size());
    return &option;
  }
  return nullptr;
}

// Reads the command line into given; a usage error's exit, or -1. --help
// and --version are taken as soon as they come.
int Parse(int argc, char** argv, Given& given) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // What users try first on Windows, where no file name holds a ?.
    if (!optionsEnded && OnWindows && argument == "/?") argument = "-h";
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      given.Paths.push_back(argv[i]);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --name, --name=value, -s, or -svalue for one that takes a value.
    std::string_view name = argument;
    std::string_view joined;
    const Option* option = nullptr;
    bool hasValue = false;
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      name = argument.substr(0, equals);
      hasValue = equals != std::string_view::npos;
      if (hasValue) joined = argument.substr(equals + 1);
      option = OptionNamed(name);
    } else {
      option = ShortOption(argument, joined);
      if (option != nullptr) name = option->Short;
      hasValue = !joined.empty();
    }
    if (option == nullptr) return UsageError("unknown option " + std::string(name));
    if (option->Flag != nullptr) {
      if (hasValue) return UsageError("option " + std::string(name) + " takes no value");
      given.*option->Flag = true;
      if (given.Help || given.Version) return -1;
      continue;
    }
    if (!hasValue) {
      if (i + 1 == argc) return UsageError("option " + std::string(name) + " needs a value");
      joined = argv[++i];
    }
    given.*option->Value = std::string(joined);
  }
  return -1;
}

// The format of the single-file forms: the one given, or the one INPUT's
// name tells (OUTPUT's when INPUT is standard input).
const Format* SingleFormat(std::string_view input, std::string_view output, const Format* forced,
                           std::string& problem) {
  const std::string_view named = input == "-" ? output : input;
  return FormatFor(named, NameOf(named, input != "-"), forced, problem);
}

}  // namespace

static int Main(int argc, char** argv) {
  Given given;
  if (int refused = Parse(argc, argv, given); refused >= 0) return refused;
  if (given.Help) return WriteText(std::string(UsageText));
  if (given.Version) return WriteText(std::string(Program) + " " + std::string(Version) + "\n");
  std::vector<std::string_view>& paths = given.Paths;
  const bool folderGiven = given.Folder.has_value();
  const bool drawingGiven = given.Drawing.has_value();
  const bool orientationGiven = given.OrientationName.has_value();
  const std::string folder = given.Folder.value_or("");
  const std::string drawing = given.Drawing.value_or("");
  const bool report = given.Report;
  const bool align = given.Align;
  const bool yDown = given.YDown;

  const Format* forced = nullptr;
  if (given.FormatName && (forced = FindFormat(*given.FormatName)) == nullptr)
    return UsageError("unknown format '" + *given.FormatName + "' (use nef or chc)");
  unsigned workers = DefaultWorkers();
  if (given.Workers && !ParseWorkers(*given.Workers, workers))
    return UsageError("invalid number of files at a time '" + *given.Workers + "' (use 1 or more)");
  if (given.MaxCodes) {
    std::size_t limit = 0;
    if (!ParseChainCodeLimit(*given.MaxCodes, limit))
      return UsageError("invalid --max-codes '" + *given.MaxCodes + "' (" + ChainCodeLimitRange() + ")");
    SetChainCodeLimit(limit);
  }
  orientation::Way wanted = orientation::Way::CounterClockwise;
  if (orientationGiven && !orientation::ParseWanted(*given.OrientationName, wanted))
    return UsageError("unknown orientation '" + *given.OrientationName + "' (use ccw or cw)");

#ifdef _WIN32
  windows_arguments::Expanded expanded;  // holds the paths from here on
  // A \" that ended a quoted name took the rest of the line into it.
  std::string problem = folderGiven ? windows_arguments::QuoteInName(folder, "folder name") : "";
  if (problem.empty() && drawingGiven) problem = windows_arguments::QuoteInName(drawing, "file name");
  for (std::size_t i = 0; problem.empty() && i < paths.size(); ++i)
    problem = windows_arguments::QuoteInName(paths[i], "file name");
  if (!problem.empty()) return UsageError(Escaped(problem));
  // cmd and PowerShell pass * and ? on as typed, quoted or not: the inputs
  // are expanded here. The plain command's OUTPUT is no input.
  const bool allInputs = (report && !align) || folderGiven || drawingGiven;
  if (allInputs || paths.size() == 2) {
    std::vector<std::string> inputs(paths.begin(), allInputs ? paths.end() : paths.begin() + 1);
    expanded = windows_arguments::ExpandPatterns(inputs);
    for (const std::string& pattern : expanded.Unmatched) Complain("no file matches " + Escaped(pattern));
    if (!expanded.Unmatched.empty()) return static_cast<int>(Exit::Failure);
    if (!allInputs && expanded.Paths.size() != 1)
      return UsageError(Escaped(paths[0]) + " matches " + std::to_string(expanded.Paths.size()) +
                        " files; --output-dir DIR converts several");
    if (!allInputs) expanded.Paths.emplace_back(paths[1]);
    paths.assign(expanded.Paths.begin(), expanded.Paths.end());
  }
#endif

  if (yDown && !report && !orientationGiven && !drawingGiven && !align)
    return UsageError("--y-down goes with --report, --to, --draw or --align: the plain conversion reverses every record");

  const bool printsToStandardOutput =
      report || (drawingGiven ? drawing == "-" : !folderGiven && paths.size() == 2 && paths[1] == "-");
  ProgressLine::Configure(given.Quiet, printsToStandardOutput);

  if (given.Only && !drawingGiven) return UsageError("--only goes with --draw");
  if (given.KeepPartial && !folderGiven) return UsageError("--keep-partial goes with --output-dir");
  // A folder's outputs after a format error: left as they were unless asked.
  const conversion::Partial partial = given.KeepPartial ? conversion::Partial::Keep : conversion::Partial::Discard;
  if (align) {
    if (drawingGiven) return UsageError("--draw and --align cannot be combined");
    if (forced != nullptr && forced->Name != "nef") return UsageError("--align takes nef files only");
    AlignOptions options{forced, {}, report, yDown, workers};
    if (orientationGiven) options.Wanted = wanted;
    if (folderGiven) {
      if (folder.empty()) return UsageError("empty folder name");
      if (paths.empty()) return UsageError("no input files");
      if (!FolderReady(folder)) return static_cast<int>(Exit::Failure);
      return AlignIntoFolder(paths, folder, options, partial);
    }
    if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
    if (paths[0].empty() || paths[1].empty()) return UsageError("empty file name");
    std::string noFormat;
    const Format* format = SingleFormat(paths[0], paths[1], forced, noFormat);
    if (format == nullptr) return UsageError(noFormat);
    return AlignOne(paths[0], paths[1], *format, options);
  }

  if (drawingGiven) {
    if (report) return UsageError("--draw and --report cannot be combined");
    if (folderGiven) return UsageError("--draw writes one file; --output-dir does not apply");
    if (drawing.empty()) return UsageError("empty file name");
    if (paths.empty()) return UsageError("no files to draw");
    DrawOptions options;
    options.YDown = yDown;
    options.Wanted = wanted;
    if (given.Only && !ParseLooks(*given.Only, options.Drawn))
      return UsageError("unknown kind in --only '" + *given.Only + "' (use ccw, cw, degenerate, invalid or open)");
    return DrawFiles(paths, drawing, forced, options);
  }

  if (report) {
    if (orientationGiven) return UsageError("--report and --to cannot be combined");
    if (folderGiven) return UsageError("--report writes no files; --output-dir does not apply");
    if (paths.empty()) return UsageError("no files to report");
    return ReportFiles(paths, forced, yDown);
  }

  if (folderGiven) {
    if (folder.empty()) return UsageError("empty folder name");
    if (paths.empty()) return UsageError("no input files");
    if (!FolderReady(folder)) return static_cast<int>(Exit::Failure);
    if (orientationGiven) return OrientIntoFolder(paths, folder, forced, wanted, yDown, workers, partial);
    return ConvertIntoFolder(paths, folder, forced, workers, partial);
  }

  if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
  const std::string_view input = paths[0];
  const std::string_view output = paths[1];
  if (input.empty() || output.empty()) return UsageError("empty file name");
  std::string noFormat;
  const Format* format = SingleFormat(input, output, forced, noFormat);
  if (format == nullptr) return UsageError(noFormat);

  if (orientationGiven) return OrientOne(input, output, *format, wanted, yDown);
  return ConvertOne(input, output, *format);
}

#ifdef _WIN32

// The command line as Windows keeps it, in UTF-16, so that any file name
// arrives whole; the rest of the program takes UTF-8.
int wmain(int argc, wchar_t** wide) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(files::Narrow(wide[i]));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // Standard output is binary like the files: reports and messages end
  // their lines as on other systems, and converted data is never given a
  // second CR.
  files::Handle::Standard(files::Role::Output);
  ::_setmode(_fileno(stderr), _O_BINARY);
  return Main(argc, argv.data());
}

#else

int main(int argc, char** argv) { return Main(argc, argv); }

#endif
