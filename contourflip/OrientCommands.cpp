#include "contourflip/OrientCommands.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "contourflip/Batch.h"
#include "contourflip/Escaped.h"
#include "contourflip/FolderTasks.h"
#include "contourflip/Messages.h"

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
  output.Write(record.Area());
  output.Put('\t');
  output.Write(record.Open ? "open" : "");
  output.Put('\n');
}

// The report's routines; the first file that is read writes the heading, so
// that nothing reaches standard output before the checks have passed.
class Reporting {
public:
  explicit Reporting(bool yDown) : YDown(yDown) {}

  TaskHooks Hooks() {
    return {[this](std::size_t, const Task& task) { return RoutineFor(task); }, {}};
  }

private:
  TReverseProc RoutineFor(const Task& task) {
    const Format& format = *task.InputFormat;
    return [this, file = task.InputName, &format](TTokenReader& reader, TOutputFile& output) {
      if (!HeadingWritten) output.Write("file\trecord\torientation\tarea\tclosure\n");
      HeadingWritten = true;
      // The report's lines go to the run's output; the file is read only.
      orientation::Judge judge = [&](const orientation::Record& record) {
        WriteReportLine(output, file, record);
        return false;
      };
      if (YDown && format.FollowsYAxis) judge = orientation::WithYDown(std::move(judge));
      return format.Orient(reader, nullptr, judge);
    };
  }

  bool YDown;
  bool HeadingWritten = false;
};

// ---- --to

void WriteTally(const std::string& what, const Tally& tally) {
  Complain(what + ": " + std::to_string(tally.Reversed) + " reversed, " + std::to_string(tally.Kept) + " kept, " +
           std::to_string(tally.Degenerate) + " degenerate, " + std::to_string(tally.Invalid) + " invalid");
}

// Each file gets a pass of its own; its counts are written once it has run,
// a format error or a failed write included, and added to the total, but
// for an output left as it was after a format error: none of its records
// was written. Later files' passes may start before an earlier one's counts
// are written.
class Normalising {
public:
  Normalising(Way wanted, bool yDown) : Wanted(wanted), YDown(yDown) {}

  TaskHooks Hooks() {
    return {[this](std::size_t order, const Task& task) { return RoutineFor(order, task); },
            [this](std::size_t order, const Task& task, const conversion::Outcome& outcome) {
              std::shared_ptr<Tally> counts;
              {
                std::lock_guard lock(Lock);
                auto found = ToWrite.find(order);
                counts = std::move(found->second);
                ToWrite.erase(found);
              }
              if (outcome.PartialOutput == conversion::Partial::Discard) return;
              WriteTally(task.InputName, *counts);
              Total.Add(*counts);
            }};
  }
  const Tally& Totals() const noexcept { return Total; }

private:
  TReverseProc RoutineFor(std::size_t order, const Task& task) {
    auto counts = std::make_shared<Tally>();
    {
      std::lock_guard lock(Lock);
      ToWrite[order] = counts;
    }
    const Format& format = *task.InputFormat;
    orientation::Judge judge = orientation::Towards(Wanted, *counts);
    if (YDown && format.FollowsYAxis) judge = orientation::WithYDown(std::move(judge));
    return [&format, judge = std::move(judge)](TTokenReader& reader, TOutputFile& output) {
      return format.Orient(reader, &output, judge);
    };
  }

  Way Wanted;
  bool YDown;
  // The counts of the passes whose tallies are still to be written, by the
  // order of their tasks; a routine is made while another's counts are told.
  std::mutex Lock;
  std::unordered_map<std::size_t, std::shared_ptr<Tally>> ToWrite;
  Tally Total;  // touched by the calls of After only, one at a time
};

}  // namespace

int ReportFiles(std::span<const std::string_view> files, const Format* forced, bool yDown) {
  TaskList tasks{files.size(), [files, forced](std::size_t order) {
                   const std::string_view file = files[order];
                   Task task;
                   task.Job = {PlaceOf(file), conversion::Place::StandardStream()};
                   task.InputName = NameOf(file, true);
                   task.OutputName = NameOf("-", false);
                   task.InputFormat = FormatFor(file, task.InputName, forced, task.Problem);
                   return task;
                 }};
  Reporting reporting(yDown);
  return ExitFor(RunTasks(tasks, reporting.Hooks()));
}

int OrientOne(std::string_view input, std::string_view output, const Format& format, Way wanted, bool yDown) {
  Normalising normalising(wanted, yDown);
  return ExitFor(RunOne(TaskOf(input, output, &format), normalising.Hooks()));
}

int OrientIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                     Way wanted, bool yDown, unsigned workers, conversion::Partial partial) {
  Normalising normalising(wanted, yDown);
  std::size_t failed = RunTasks(FolderTasks(inputs, folder, forced), normalising.Hooks(), workers, partial);
  WriteSummary(inputs.size(), failed);
  if (inputs.size() > 1) WriteTally("all files", normalising.Totals());
  return ExitFor(failed);
}
