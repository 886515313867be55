#include "OrientCommands.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

namespace {

using orientation::Tally;
using orientation::Way;

// ---- --report

// One record's line: file, record, orientation, area, closure.
void WriteReportLine(TOutputFile& output, const std::string& file, const orientation::Record& record) {
  output.Write(file);
  output.Put('\t');
  output.Write(Escaped(record.Name));
  output.Put('\t');
  output.Write(orientation::NameOf(record.Direction));
  output.Put('\t');
  output.Write(record.Area);
  output.Put('\t');
  output.Write(record.Open ? "open" : "");
  output.Put('\n');
}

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
    const Format& format = *task.Kind;
    return [this, &file, &format](TTokenReader& reader, TOutputFile& output) {
      if (!HeadingWritten) output.Write("file\trecord\torientation\tarea\tclosure\n");
      HeadingWritten = true;
      // The report's lines go to the run's output; the file is read only.
      return format.Orient(reader, nullptr, [&](const orientation::Record& record) {
        WriteReportLine(output, file, record);
        return false;
      });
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
              WriteTally(task.InputName, *counts->second);
              Total.Add(*counts->second);
              ToWrite.erase(counts);
            }};
  }
  const Tally& Totals() const noexcept { return Total; }

private:
  conversion::Routine RoutineFor(const Task& task) {
    auto counts = std::make_shared<Tally>();
    ToWrite[&task] = counts;
    const Format& format = *task.Kind;
    return [&format, judge = orientation::Towards(Wanted, *counts)](TTokenReader& reader, TOutputFile& output) {
      return format.Orient(reader, &output, judge);
    };
  }

  Way Wanted;
  // The counts of the passes whose tallies are still to be written.
  std::unordered_map<const Task*, std::shared_ptr<Tally>> ToWrite;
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
