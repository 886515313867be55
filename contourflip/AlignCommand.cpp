/*
 * Aligns the starting points of nef records across a whole set of files, reading each file twice.
 * The first pass feeds every record into one shared alignment, which is then solved once; the
 * second pass writes each file with its records turned, and reversed where a way round is wanted.
 * The passes meet only through record numbers, so both must see the same records in the same
 * order. A refusal or a failed first read ends the command before the writing run starts.
 */
#include "contourflip/AlignCommand.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "contourflip/Batch.h"
#include "efd/EfdOrientation.h"
#include "efd/EfdStartAlignment.h"
#include "contourflip/Escaped.h"
#include "contourflip/Failures.h"
#include "files/Console.h"
#include "files/FileSystem.h"
#include "contourflip/FolderTasks.h"
#include "contourflip/Messages.h"

namespace {

using efd::StartVerdict;

// The records a summary names at most, of those it counts.
constexpr std::size_t NamesShown = 10;

// Counts every record added but keeps the names of the first ten, so a large data set cannot swell
// the message. Twelve records list ten names and then ", and 2 more".
struct NamedRecords {
  std::size_t Count = 0;
  std::vector<std::string> Names;

  void Add(const std::string& file, std::string_view name) {
    if (Count++ < NamesShown) Names.push_back(file + ": " + Escaped(name));
  }
  std::string Listed() const {
    std::string text;
    for (const std::string& name : Names) text += (text.empty() ? "" : ", ") + name;
    if (Count > Names.size()) text += ", and " + std::to_string(Count - Names.size()) + " more";
    return text;
  }
};

// The first pass: every record's even harmonics into the alignment.
class Survey final : public efd::Transform {
public:
  Survey(efd::StartAlignment& alignment, const std::string& file, NamedRecords& nearCircles,
         NamedRecords& notNormalised)
      : Alignment(alignment), File(file), NearCircles(nearCircles), NotNormalised(notNormalised) {}
  Pass Begin() override { return Pass::Decide; }
  bool Looks() const noexcept override { return true; }
  // Only the view is kept, so the rows must still be in place when Decide adds them to the
  // alignment.
  void Look(std::span<const efd::Harmonic> rows) override { Rows = rows; }
  // The record just added is the alignment's last, hence the index Records() - 1 for asking about
  // it. The answer is false because this pass has no output to write a reversed record to.
  bool Decide(std::string_view name, const efd::Area& area) override {
    Alignment.Add(Rows, area);
    const std::size_t record = Alignment.Records() - 1;
    if (Alignment.NearlyCircular(record)) NearCircles.Add(File, name);
    if (Alignment.Verdict(record) == StartVerdict::NotNormalised) NotNormalised.Add(File, name);
    return false;
  }

private:
  efd::StartAlignment& Alignment;
  const std::string& File;
  NamedRecords& NearCircles;
  NamedRecords& NotNormalised;
  std::span<const efd::Harmonic> Rows;
};

// What one file's second pass leaves to be told.
struct FileWritten {
  long Reversed = 0;
  std::string Report;
};

// The logistic function turns log odds into a probability: 0 gives 0.5000, 2 gives 0.8808 and -2
// gives 0.1192.
std::string Confidence(double logOdds) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", 1 / (1 + std::exp(-logOdds)));
  return text;
}

// The second pass: each record as the alignment says, in the same order
// the first pass read them. Each record's fate is known by its place, before
// its rows are read, so that a record laid out as the row format writes it
// is converted where it stands; only a report, which names each record,
// waits for its rows.
class Placing final : public efd::Transform {
public:
  Placing(const efd::StartAlignment& alignment, std::size_t first, std::size_t end, const AlignOptions& options,
          const std::string& file, FileWritten& written)
      : Alignment(alignment), Next(first), End(end), Options(options), File(file), Written(written) {}
  Pass Begin() override {
    // One record more than the first pass counted would take its fate from the next file's first
    // record, or from past the last one. Too few records are caught by Whole once the pass is
    // done.
    if (Next == End) throw std::runtime_error("the file changed since it was first read");
    Record = Next++;
    if (Options.Report) return Pass::Decide;
    return Reverses() ? Pass::Reverse : Pass::Keep;
  }
  bool Decide(std::string_view name, const efd::Area&) override {
    WriteLine(name);
    return Reverses();
  }
  // Answers for the record Begin last numbered, so Begin must have run for it.
  efd::TurnedHarmonics Turned() const noexcept override { return Alignment.Turned(Record); }
  bool Whole() const noexcept { return Next == End; }

private:
  // Counts as well as decides, so it must run once a record: Begin calls it when there is no
  // report and leaves it to Decide when there is one.
  bool Reverses() {
    orientation::Way way = Alignment.Way(Record);
    if (Options.YDown) way = orientation::SeenWithYDown(way);
    // A way that is neither clockwise nor counterclockwise is never reversed. Wanted is tested
    // first, which keeps the dereference at the end from reaching an empty optional.
    const bool reverse = Options.Wanted && (way == orientation::Way::CounterClockwise ||
                                            way == orientation::Way::Clockwise) && way != *Options.Wanted;
    Written.Reversed += reverse;
    return reverse;
  }

  // Writes six columns in the order of the heading. A value that does not apply leaves its column
  // empty but keeps its tab, so later columns stay in place.
  void WriteLine(std::string_view name) {
    std::string& line = Written.Report;
    const StartVerdict verdict = Alignment.Verdict(Record);
    line += File + '\t' + Escaped(name) + '\t' + std::string(efd::NameOf(verdict)) + '\t';
    if (verdict != StartVerdict::NotNormalised) line += Confidence(Alignment.LogOdds(Record));
    line += '\t';
    // Group 0 stands for no group, and its column stays empty.
    if (const std::size_t group = Alignment.GroupOf(Record); group != 0) line += std::to_string(group);
    line += '\t';
    if (Alignment.TurnedBack(Record)) line += "turned back";
    if (Alignment.NearlyCircular(Record)) line += Alignment.TurnedBack(Record) ? ", near circle" : "near circle";
    line += '\n';
  }

  const efd::StartAlignment& Alignment;
  std::size_t Next;
  std::size_t End;
  std::size_t Record = 0;
  const AlignOptions& Options;
  const std::string& File;
  FileWritten& Written;
};

void TellAlignment(const efd::StartAlignment& alignment, const NamedRecords& nearCircles,
                  const NamedRecords& notNormalised, const std::optional<long>& reversed) {
  // Indexed by the verdict's numeric value, so the words printed below depend on the order of
  // StartVerdict's enumerators: kept, moved, undecided, not normalised. A change there must be
  // matched here.
  std::size_t counts[4] = {0, 0, 0, 0};
  std::size_t turnedBack = 0;
  for (std::size_t i = 0; i < alignment.Records(); ++i) {
    ++counts[static_cast<std::size_t>(alignment.Verdict(i))];
    turnedBack += alignment.TurnedBack(i);
  }
  std::string line = "start points of " + std::to_string(alignment.Records()) + " records: " +
                     std::to_string(counts[0]) + " kept, " + std::to_string(counts[1]) + " moved, " +
                     std::to_string(counts[2]) + " undecided, " + std::to_string(counts[3]) +
                     " not normalised; " + std::to_string(turnedBack) + " turned back";
  // Absent when no way round was asked for, which differs from a count of 0.
  if (reversed) line += "; " + std::to_string(*reversed) + " reversed";
  Complain(line);
  const auto& groups = alignment.Groups();
  if (groups.empty()) Complain("no group of records separates: no end can be told");
  for (std::size_t g = 0; g < groups.size(); ++g) {
    char separation[32];
    std::snprintf(separation, sizeof separation, "%.2f", groups[g].Separation);
    std::string text = "group " + std::to_string(g + 1) + ": " + std::to_string(groups[g].Records) +
                       " records, separation " + separation + " (mu/sigma); its end by " +
                       std::string(efd::NameOf(groups[g].Rule));
    if (groups[g].RelationUndetermined) text += "; its relation to group 1 is undetermined";
    Complain(text);
  }
  if (notNormalised.Count != 0)
    Complain(std::to_string(notNormalised.Count) + " not normalised, left as they are: " + notNormalised.Listed());
  if (nearCircles.Count != 0)
    Complain(std::to_string(nearCircles.Count) + " with a first ellipse near a circle (|d1| > 0.85), whose end " +
             "cannot be trusted: " + nearCircles.Listed());
}

// Checks the tasks, reads every input once for the alignment, then writes
// each through the run, a format error leaving its output as partial says;
// returns how many failed, or the exit of a refusal.
int Align(const TaskList& tasks, const AlignOptions& options, conversion::Partial partial, std::size_t& failed) {
  // The sizes are summed during the checks so that the alignment can be told how much to expect
  // before the first record is added.
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < tasks.Count; ++i) {
    const Task task = tasks.At(i);
    if (task.Job.Input.Standard)
      return UsageError("--align reads each file twice: standard input cannot be aligned");
    // A file that cannot be aligned is told as in any run of many files,
    // but aligns nothing: the data set is every file.
    if (!task.Problem.empty()) {
      Complain(task.Problem);
      return static_cast<int>(Exit::Failure);
    }
    if (task.InputFormat->Name != "nef") return UsageError(task.InputName + ": --align takes nef files only");
    const files::Status status = files::StatusOf(task.Job.Input.Path);
    // A missing file passes this check and is left to the first read, whose failure is then told
    // like other read failures.
    if (status.Type != files::FileType::Regular && status.Type != files::FileType::Missing)
      return UsageError(task.InputName + ": not a regular file: --align reads each file twice");
    bytes += status.Size;
  }

  efd::StartAlignment alignment;
  alignment.Expect(bytes);
  NamedRecords nearCircles;
  NamedRecords notNormalised;
  // Boundaries of each file's records in the shared numbering, one entry more than there are
  // files. Files of 3 and 5 records give 0, 3, 8, so the second file owns records 3 to 7; an empty
  // file has two equal bounds.
  std::vector<std::size_t> first{0};
  for (std::size_t i = 0; i < tasks.Count; ++i) {
    const Task task = tasks.At(i);
    const conversion::Outcome outcome = conversion::ReadThrough(task.Job.Input, [&](TTokenReader& reader) {
      Survey survey(alignment, task.InputName, nearCircles, notNormalised);
      return efd::ConvertRecords(reader, nullptr, survey);
    });
    if (!outcome.Succeeded()) {
      Complain(Failure(task, outcome));
      Complain("nothing aligned: every file must read whole");
      return static_cast<int>(Exit::Failure);
    }
    first.push_back(alignment.Records());
  }
  // Has to follow the last Add and precede the second pass, since a record's verdict rests on the
  // records of all files together.
  alignment.Align(options.YDown ? efd::YAxis::Down : efd::YAxis::Up);

  std::mutex lock;
  // Carries each file's results from the hook that starts it to the hook that ends it, keyed by
  // the task's order.
  std::unordered_map<std::size_t, std::shared_ptr<FileWritten>> toTell;
  long reversed = 0;
  bool headingWritten = false;
  TaskHooks hooks{[&](std::size_t order, const Task& task) -> TReverseProc {
                    auto written = std::make_shared<FileWritten>();
                    {
                      std::lock_guard guard(lock);
                      toTell[order] = written;
                    }
                    // The file name is copied into the closure because Placing holds a reference
                    // to it for the whole pass. The alignment and the boundaries are only read
                    // from here on, so they are shared by reference.
                    return [&alignment, &options, &first, order, file = task.InputName,
                            written](TTokenReader& reader, TOutputFile& output) {
                      Placing placing(alignment, first[order], first[order + 1], options, file, *written);
                      const TConvertResult result = efd::ConvertRecords(reader, &output, placing);
                      // Checked only after crDone: a format error also stops short of the last
                      // record, and its own result must reach the caller.
                      if (result == crDone && !placing.Whole())
                        throw std::runtime_error("the file changed since it was first read");
                      return result;
                    };
                  },
                  [&](std::size_t order, const Task&, const conversion::Outcome& outcome) {
                    std::shared_ptr<FileWritten> written;
                    {
                      std::lock_guard guard(lock);
                      auto found = toTell.find(order);
                      // Moved out before the erase, so the results outlive their map entry and the
                      // lock can be released before they are used.
                      written = std::move(found->second);
                      toTell.erase(found);
                    }
                    // A file whose output is discarded adds neither to the reversed count nor to
                    // the report.
                    if (outcome.PartialOutput == conversion::Partial::Discard) return;
                    reversed += written->Reversed;
                    if (!options.Report) return;
                    // The heading goes in front of the first report that gets this far, so
                    // discarded files before it do not cost the table its heading.
                    if (!headingWritten) written->Report.insert(0, "file\trecord\tstart\tconfidence\tgroup\tnote\n");
                    headingWritten = true;
                    console::Write(console::Channel::Output, written->Report);
                  }};
  // A report holds the run to one worker, so files are not converted side by side while their
  // lines share standard output.
  failed = RunTasks(tasks, hooks, options.Report ? 1 : options.Workers, partial);
  TellAlignment(alignment, nearCircles, notNormalised,
               options.Wanted ? std::optional<long>(reversed) : std::nullopt);
  // Tells the callers that the run took place, as exit codes are 0 or more; they then work out the
  // exit from failed.
  return -1;
}

}  // namespace

// Converted records and report lines would mix on standard output, so that pairing is refused
// before any file is looked at.
int AlignOne(std::string_view input, std::string_view output, const Format& format, const AlignOptions& options) {
  if (options.Report && output == "-") return UsageError("--report writes standard output; name an OUTPUT file");
  std::size_t failed = 0;
  if (int refused = Align(Listed({TaskOf(input, output, &format)}), options, conversion::Partial::Keep, failed);
      refused >= 0)
    return refused;
  return ExitFor(failed);
}

// A refusal returns before the summary, which is written only after a run that took place.
int AlignIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const AlignOptions& options,
                    conversion::Partial partial) {
  std::size_t failed = 0;
  if (int refused = Align(FolderTasks(inputs, folder, options.Forced), options, partial, failed); refused >= 0)
    return refused;
  WriteSummary(inputs.size(), failed);
  return ExitFor(failed);
}
