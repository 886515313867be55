// contourflip: the converters' conversion run from the command line, and the
// orientation commands that check and normalise whole data sets.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "WindowsArguments.h"
#endif

#include "AlignCommand.h"
#include "DrawCommand.h"
#include "Console.h"
#include "FileSystem.h"
#include "OrientCommands.h"
#include "ProgressLine.h"
#include "Tool.h"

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
  std::error_code error;
  const std::filesystem::path path = files::PathOf(folder);
  if (std::filesystem::is_directory(path, error)) return true;
  if (std::filesystem::create_directories(path, error)) {
    Complain("made folder " + Escaped(folder));
    return true;
  }
  Complain("cannot make folder " + Escaped(folder) + ": " +
           files::ErrorText(error ? error.default_error_condition().value() : EEXIST));
  return false;
}

}  // namespace

static int Main(int argc, char** argv) {
  // The paths stay in argv: tens of thousands of them are not copied.
  std::vector<std::string_view> paths;
  std::string formatName;
  bool formatGiven = false;
  std::string folder;
  bool folderGiven = false;
  std::string orientationName;
  bool orientationGiven = false;
  std::string drawing;
  bool drawingGiven = false;
  std::string onlyText;
  bool onlyGiven = false;
  bool report = false;
  bool align = false;
  bool yDown = false;
  bool quiet = false;
  bool optionsEnded = false;
  unsigned workers = DefaultWorkers();
  std::string workersText;
  bool workersGiven = false;

  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // What users try first: -h on Unix, /? on Windows (where no file name
    // holds a ?).
    if (!optionsEnded && (argument == "-h" || (OnWindows && argument == "/?"))) return WriteText(std::string(Usage));
    if (!optionsEnded && argument.rfind("-j", 0) == 0) {
      if (argument.size() > 2) {
        workersText = argument.substr(2);
      } else if (i + 1 == argc) {
        return UsageError("option -j needs a value");
      } else {
        workersText = argv[++i];
      }
      workersGiven = true;
      continue;
    }
    if (optionsEnded || argument == "-" || argument.rfind("--", 0) != 0) {
      if (!optionsEnded && argument.size() > 1 && argument[0] == '-' && argument != "-")
        return UsageError("unknown option " + argument);
      paths.push_back(argv[i]);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help") return WriteText(std::string(Usage));
    if (argument == "--version") return WriteText(std::string(Program) + " " + std::string(Version) + "\n");
    if (argument == "--report") {
      report = true;
      continue;
    }
    if (argument == "--align") {
      align = true;
      continue;
    }
    if (argument == "--quiet") {
      quiet = true;
      continue;
    }
    if (argument == "--y-down") {
      yDown = true;
      continue;
    }
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    if (auto equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    if (name == "--report" || name == "--quiet" || name == "--align" || name == "--y-down")
      return UsageError("option " + name + " takes no value");
    if (name != "--format" && name != "--output-dir" && name != "--to" && name != "--jobs" && name != "--draw" &&
        name != "--only")
      return UsageError("unknown option " + name);
    if (!hasValue) {
      if (i + 1 == argc) return UsageError("option " + name + " needs a value");
      value = argv[++i];
    }
    if (name == "--format") {
      formatName = value;
      formatGiven = true;
    } else if (name == "--to") {
      orientationName = value;
      orientationGiven = true;
    } else if (name == "--draw") {
      drawing = value;
      drawingGiven = true;
    } else if (name == "--only") {
      onlyText = value;
      onlyGiven = true;
    } else if (name == "--jobs") {
      workersText = value;
      workersGiven = true;
    } else {
      folder = value;
      folderGiven = true;
    }
  }

  const Format* forced = nullptr;
  if (formatGiven && (forced = FindFormat(formatName)) == nullptr)
    return UsageError("unknown format '" + formatName + "' (use nef or chc)");
  if (workersGiven && !ParseWorkers(workersText, workers))
    return UsageError("invalid number of files at a time '" + workersText + "' (use 1 or more)");
  orientation::Way wanted = orientation::Way::CounterClockwise;
  if (orientationGiven && !orientation::ParseWanted(orientationName, wanted))
    return UsageError("unknown orientation '" + orientationName + "' (use ccw or cw)");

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
  ProgressLine::Configure(quiet, printsToStandardOutput);

  if (onlyGiven && !drawingGiven) return UsageError("--only goes with --draw");
  if (align) {
    if (drawingGiven) return UsageError("--draw and --align cannot be combined");
    if (forced != nullptr && forced->Name != "nef") return UsageError("--align takes nef files only");
    AlignOptions options{forced, {}, report, yDown, workers};
    if (orientationGiven) options.Wanted = wanted;
    if (folderGiven) {
      if (folder.empty()) return UsageError("empty folder name");
      if (paths.empty()) return UsageError("no input files");
      if (!FolderReady(folder)) return static_cast<int>(Exit::Failure);
      return AlignIntoFolder(paths, folder, options);
    }
    if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
    if (paths[0].empty() || paths[1].empty()) return UsageError("empty file name");
    return AlignOne(paths[0], paths[1], options);
  }

  if (drawingGiven) {
    if (report) return UsageError("--draw and --report cannot be combined");
    if (folderGiven) return UsageError("--draw writes one file; --output-dir does not apply");
    if (drawing.empty()) return UsageError("empty file name");
    if (paths.empty()) return UsageError("no files to draw");
    DrawOptions options;
    options.YDown = yDown;
    options.Wanted = wanted;
    if (onlyGiven && !ParseKinds(onlyText, options.Drawn))
      return UsageError("unknown kind in --only '" + onlyText + "' (use ccw, cw, degenerate, invalid or open)");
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
    if (orientationGiven) return OrientIntoFolder(paths, folder, forced, wanted, yDown, workers);
    return ConvertIntoFolder(paths, folder, forced, workers);
  }

  if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
  const std::string_view input = paths[0];
  const std::string_view output = paths[1];
  if (input.empty() || output.empty()) return UsageError("empty file name");
  const Format* format = forced;
  if (format == nullptr) format = FormatOfPath(std::string(input == "-" ? output : input));
  if (format == nullptr)
    return UsageError("cannot tell the format of " + std::string(input) +
                      " from its name; use --format nef or --format chc");

  if (orientationGiven) return OrientOne(input, output, *format, wanted, yDown);
  return ConvertOne(input, output, *format);
}

#ifdef _WIN32

// The command line as Windows keeps it, in UTF-16, so that any file name
// arrives whole; the rest of the program takes UTF-8.
int wmain(int argc, wchar_t** wide) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(files::TextOf(std::filesystem::path(wide[i])));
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
