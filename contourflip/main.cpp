// contourflip: the converters' conversion run from the command line, and the
// orientation commands that check and normalise whole data sets.
#include <cstdio>
#include <string>
#include <vector>

#include "OrientCommands.h"
#include "Tool.h"

namespace {

constexpr std::string_view Version = "0.8.0";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  std::string formatName;
  bool formatGiven = false;
  std::string folder;
  bool folderGiven = false;
  std::string orientationName;
  bool orientationGiven = false;
  bool report = false;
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
    if (argument == "--report") {
      report = true;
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
    if (name == "--report") return UsageError("option --report takes no value");
    if (name != "--format" && name != "--output-dir" && name != "--to")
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
    } else {
      folder = value;
      folderGiven = true;
    }
  }

  const TFormat* forced = nullptr;
  if (formatGiven && (forced = FindFormat(formatName)) == nullptr)
    return UsageError("unknown format '" + formatName + "' (use nef or chc)");
  TOrientation wanted = orCounterClockwise;
  if (orientationGiven && !ParseOrientation(orientationName, wanted))
    return UsageError("unknown orientation '" + orientationName + "' (use ccw or cw)");

  if (report) {
    if (orientationGiven) return UsageError("--report and --to cannot be combined");
    if (folderGiven) return UsageError("--report writes no files; --output-dir does not apply");
    if (paths.empty()) return UsageError("no files to report");
    return ReportFiles(paths, forced);
  }

  if (folderGiven) {
    if (folder.empty()) return UsageError("empty folder name");
    if (paths.empty()) return UsageError("no input files");
    if (orientationGiven) return OrientIntoFolder(paths, folder, forced, wanted);
    return ConvertIntoFolder(paths, folder, forced, [](const std::string& input, const std::string& output,
                                                       const TFormat& format) {
      return ConvertOne(input, output, format.Reverse);
    });
  }

  if (paths.size() != 2) return UsageError("expected an INPUT and an OUTPUT file");
  const std::string& input = paths[0];
  const std::string& output = paths[1];
  if (input.empty() || output.empty()) return UsageError("empty file name");
  const TFormat* format = forced;
  if (format == nullptr) format = FormatOfPath(input == "-" ? output : input);
  if (format == nullptr)
    return UsageError("cannot tell the format of " + input + " from its name; use --format nef or --format chc");

  if (orientationGiven) return OrientOne(input, output, *format, wanted);
  return ConvertOne(input, output, format->Reverse);
}
