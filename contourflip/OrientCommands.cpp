#include "OrientCommands.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "ChainOrientation.h"
#include "EfdOrientation.h"

namespace {

using orientation::Tally;
using orientation::Way;

// ---- --report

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

// One record's line: file, record, orientation, area, closure.
void WriteReportLine(TOutputFile& output, const std::string& file, std::string_view record, Way way,
                     const std::string& area, std::string_view closure) {
  output.Write(file);
  output.Put('\t');
  output.Write(Escaped(record));
  output.Put('\t');
  output.Write(orientation::NameOf(way));
  output.Put('\t');
  output.Write(area);
  output.Put('\t');
  output.Write(closure);
  output.Put('\n');
}

// The report passes read only; their lines go to the run's output.
class EfdReport final : public efd::Transform {
public:
  EfdReport(TOutputFile& output, const std::string& file) : Output(output), File(file) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, double area) override {
    WriteReportLine(Output, File, name, efd::WayOf(area), EfdAreaText(area), "");
    return false;
  }

private:
  TOutputFile& Output;
  const std::string& File;
};

class ChainReport final : public chain::Transform {
public:
  ChainReport(TOutputFile& output, const std::string& file) : Output(output), File(file) {}
  bool Reverse(std::string_view name, std::span<const std::int16_t> codes) override {
    TChainShape shape = ChainShape(codes);
    std::string_view closure = shape.Valid && !shape.Closed ? "open" : "";
    WriteReportLine(Output, File, name, chain::WayOf(shape), ChainAreaText(shape), closure);
    return false;
  }

private:
  TOutputFile& Output;
  const std::string& File;
};

// The report's routines; the first file that is read writes the heading, so
// that nothing reaches standard output before the checks have passed.
class Reporting {
public:
  TaskHooks Hooks() {
    return {[this](const Task& task) { return RoutineFor(task); }, {}};
  }

private:
  conversion::Routine RoutineFor(const Task& task) {
    const std::string& file = task.InputName;
    const bool nef = task.Kind->Kind == FormatKind::Nef;
    return [this, &file, nef](TTokenReader& reader, TOutputFile& output) {
      if (!HeadingWritten) output.Write("file\trecord\torientation\tarea\tclosure\n");
      HeadingWritten = true;
      if (nef) {
        EfdReport report(output, file);
        return efd::ConvertRecords(reader, nullptr, report);
      }
      ChainReport report(output, file);
      return chain::ConvertRecords(reader, nullptr, report);
    };
  }

  bool HeadingWritten = false;
};

// ---- --to

void WriteTally(const std::string& what, const Tally& tally) {
  Complain(what + ": " + std::to_string(tally.Reversed) + " reversed, " + std::to_string(tally.Kept) + " kept, " +
           std::to_string(tally.Degenerate) + " degenerate, " + std::to_string(tally.Invalid) + " invalid");
}

// Each file gets a pass of its own; its counts are written once it has run,
// a format error or a failed write included, and added to the total. Later
// files' passes may start before an earlier one's counts are written.
class Normalising {
public:
  explicit Normalising(Way wanted) : Wanted(wanted) {}

  TaskHooks Hooks() {
    return {[this](const Task& task) { return RoutineFor(task); },
            [this](const Task& task, const conversion::Outcome&) {
              auto counts = ToWrite.find(&task);
              WriteTally(task.InputName, counts->second());
              Total.Add(counts->second());
              ToWrite.erase(counts);
            }};
  }
  const Tally& Totals() const noexcept { return Total; }

private:
  conversion::Routine RoutineFor(const Task& task) {
    if (task.Kind->Kind == FormatKind::Nef) {
      auto pass = std::make_shared<efd::OneWay>(Wanted);
      ToWrite[&task] = [pass] { return pass->Counts(); };
      return [pass](TTokenReader& reader, TOutputFile& output) { return efd::ConvertRecords(reader, &output, *pass); };
    }
    auto pass = std::make_shared<chain::OneWay>(Wanted);
    ToWrite[&task] = [pass] { return pass->Counts(); };
    return [pass](TTokenReader& reader, TOutputFile& output) { return chain::ConvertRecords(reader, &output, *pass); };
  }

  Way Wanted;
  // The counts of the passes whose tallies are still to be written.
  std::unordered_map<const Task*, std::function<Tally()>> ToWrite;
  Tally Total;
};

}  // namespace

int ReportFiles(const std::vector<std::string>& files, const Format* forced) {
  std::vector<Task> tasks;
  for (const std::string& file : files) {
    Task task;
    task.Job = {PlaceOf(file), conversion::Place::StandardStream()};
    task.InputName = NameOf(file, true);
    task.OutputName = NameOf("-", false);
    task.Kind = forced != nullptr ? forced : FormatOfPath(file);
    if (task.Kind == nullptr)
      task.Problem = task.InputName + ": cannot tell the format from the file name; use --format nef or --format chc";
    tasks.push_back(std::move(task));
  }
  Reporting reporting;
  return ExitFor(RunTasks(tasks, reporting.Hooks()));
}

int OrientOne(const std::string& input, const std::string& output, const Format& format, Way wanted) {
  Task task{{PlaceOf(input), PlaceOf(output)}, NameOf(input, true), NameOf(output, false), &format, {}};
  Normalising normalising(wanted);
  return ExitFor(RunTasks({task}, normalising.Hooks()));
}

int OrientIntoFolder(const std::vector<std::string>& inputs, const std::string& folder, const Format* forced,
                     Way wanted, unsigned workers) {
  std::vector<Task> tasks = FolderTasks(inputs, folder, forced);
  Normalising normalising(wanted);
  std::size_t failed = RunTasks(tasks, normalising.Hooks(), workers);
  WriteSummary(tasks.size(), failed);
  if (inputs.size() > 1) WriteTally("all files", normalising.Totals());
  return ExitFor(failed);
}
