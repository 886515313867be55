#include "DrawCommand.h"

#include <functional>
#include <memory>
#include <optional>

#include "ChainOrientation.h"
#include "ChainOutline.h"
#include "FileSystem.h"
#include "Drawing.h"
#include "EfdOrientation.h"
#include "EfdOutline.h"
#include "JobPlan.h"
#include "ProgressLine.h"

namespace {

using conversion::Ending;
using conversion::Outcome;
using drawing::Kind;

Kind KindOf(orientation::Way way) {
  switch (way) {
  case orientation::Way::CounterClockwise: return Kind::CounterClockwise;
  case orientation::Way::Clockwise: return Kind::Clockwise;
  case orientation::Way::Degenerate: return Kind::Degenerate;
  case orientation::Way::Invalid: break;
  }
  return Kind::Invalid;
}

// ---- The passes: each reads without an output and returns false, so
// that the format's own loop never reverses anything.

class EfdPanels final : public efd::Transform {
public:
  EfdPanels(drawing::Sheet* sheet, const std::string& file, std::size_t& records)
      : Sheet(sheet), File(file), Records(records) {}
  Pass Begin() override { return Pass::Decide; }
  bool Looks() const noexcept override { return Sheet != nullptr; }
  void Look(std::span<const efd::Harmonic> rows) override { efd::Outline(rows, Points); }
  // The area is the one --report gives: the same colour for the same record.
  bool Decide(std::string_view name, double area) override {
    ++Records;
    if (Sheet != nullptr) Sheet->Panel(Points, true, KindOf(efd::WayOf(area)), name, File);
    return false;
  }

private:
  drawing::Sheet* Sheet;
  const std::string& File;
  std::size_t& Records;
  std::vector<drawing::Point> Points;
};

class ChainPanels final : public chain::Transform {
public:
  ChainPanels(drawing::Sheet* sheet, const std::string& file, std::size_t& records)
      : Sheet(sheet), File(file), Records(records) {}
  bool Reverse(std::string_view name, std::span<const std::int16_t> codes) override {
    ++Records;
    if (Sheet == nullptr) return false;
    const TChainShape shape = ChainShape(codes);
    const Kind kind = !shape.Valid ? Kind::Invalid : !shape.Closed ? Kind::Open : KindOf(chain::WayOf(shape));
    chain::Outline(codes, Points);
    Sheet->Panel(Points, shape.Closed, kind, name, File);
    return false;
  }

private:
  drawing::Sheet* Sheet;
  const std::string& File;
  std::size_t& Records;
  std::vector<drawing::Point> Points;
};

// One pass over a file, told as a conversion of it is told.
Outcome Read(const Task& task, const conversion::Pass& pass, ProgressLine& progress) {
  return conversion::ReadThrough(task.Job.Input, pass, progress.ForInput());
}

}  // namespace

TConvertResult DrawEfdRecords(TTokenReader& reader, drawing::Sheet* sheet, const std::string& file,
                              std::size_t& records) {
  EfdPanels panels(sheet, file, records);
  return efd::ConvertRecords(reader, nullptr, panels);
}

TConvertResult DrawChainRecords(TTokenReader& reader, drawing::Sheet* sheet, const std::string& file,
                                std::size_t& records) {
  ChainPanels panels(sheet, file, records);
  return chain::ConvertRecords(reader, nullptr, panels);
}

int DrawFiles(std::span<const std::string_view> inputs, const std::string& output, const Format* forced,
              bool yDown) {
  std::vector<Task> tasks;
  for (const std::string_view input : inputs) {
    if (input == "-") return UsageError("standard input cannot be drawn: --draw reads each file twice");
    if (input.empty()) return UsageError("empty file name");
    // A pipe or a FIFO by its name (/dev/stdin, <(...)) gives its content
    // once: the second reading would find nothing.
    if (files::StatusOf(std::string(input)).Type == files::Kind::Other) {
      Complain(NameOf(input, true) + ": a pipe cannot be drawn: --draw reads each file twice");
      return static_cast<int>(Exit::Failure);
    }
    Task task{{PlaceOf(input), PlaceOf(output)}, NameOf(input, true), NameOf(output, false), forced, {}};
    if (task.Kind == nullptr) task.Kind = FormatOfPath(std::string(input));
    if (task.Kind == nullptr) {
      Complain(task.InputName + ": cannot tell the format from the file name; use --format nef or --format chc");
      return static_cast<int>(Exit::Failure);
    }
    tasks.push_back(std::move(task));
  }
  // The output is checked against every input before anything is read.
  // Every job writes the one output, so that a second writer is no conflict.
  const std::vector<batch::JobCheck> checks =
      batch::CheckJobs(tasks.size(), [&](std::size_t i) { return std::optional<conversion::Job>(tasks[i].Job); });
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const batch::JobCheck& check = checks[i];
    if (check.Kind != batch::Conflict::SameFile && check.Kind != batch::Conflict::AnotherInput) continue;
    const Task& input = tasks[check.Kind == batch::Conflict::SameFile ? i : check.Other];
    Complain(input.InputName + ": " + std::string(SameFileText) + " (" + input.OutputName + ")");
    return static_cast<int>(Exit::Failure);
  }

  ProgressLine progress({ProgressLine::Wanted(), ProgressLine::Wanted() ? 2 * InputBytes({tasks.size(), [&](std::size_t i) { return tasks[i]; }}) : 0, {}, {}});
  auto fail = [&](const Task& task, const Outcome& outcome) {
    progress.WriteAbove([&] { Complain(Failure(task, outcome)); });
    return static_cast<int>(Exit::Failure);
  };

  // First the records are counted, up to the first file that ends short:
  // the drawing ends where it does.
  std::vector<std::size_t> counts;
  std::vector<Outcome> counted;
  std::size_t total = 0;
  for (const Task& task : tasks) {
    std::size_t records = 0;
    Outcome outcome = Read(task, [&](TTokenReader& reader) {
      return task.Kind->Draw(reader, nullptr, task.InputName, records);
    }, progress);
    // Nothing is written for a file that cannot be opened or read at all.
    if (outcome.End == Ending::InputNotOpened || outcome.End == Ending::Failed) return fail(task, outcome);
    counts.push_back(records);
    total += records;
    const bool whole = outcome.Succeeded();
    counted.push_back(std::move(outcome));
    if (!whole) break;
  }

  auto target = std::make_unique<conversion::Target>();
  if (Outcome opened; !target->Open(tasks.front().Job.Output, opened.SystemError)) {
    opened.End = Ending::OutputNotOpened;
    return fail(tasks.front(), conversion::Worded(std::move(opened)));
  }
  Outcome last;
  std::size_t lastTask = 0;
  bool written = false;
  {
    TOutputFile file(*target);
    drawing::Sheet sheet(file, total, tasks.size() > 1, yDown);
    for (std::size_t i = 0; i < counted.size(); ++i) {
      const Task& task = tasks[i];
      const std::size_t before = sheet.Drawn();
      lastTask = i;
      std::size_t records = 0;
      last = Read(task, [&](TTokenReader& reader) {
        return task.Kind->Draw(reader, &sheet, task.InputName, records);
      }, progress);
      if (last.End == Ending::Failed || last.End == Ending::InputNotOpened) break;
      // The sheet's size holds only if the file reads as it did.
      if (sheet.Drawn() - before != counts[i] || last.End != counted[i].End || last.Result != counted[i].Result) {
        last.End = Ending::Failed;
        last.Reason = "the file changed while it was drawn";
        last = conversion::Worded(std::move(last));
        break;
      }
      if (!last.Succeeded()) break;
    }
    sheet.End();
    written = file.Flush();
  }

  const Task& task = tasks[lastTask];
  if (last.End == Ending::InputNotOpened || last.End == Ending::Failed) {
    target->Discard();
    return fail(task, last);
  }
  // What was drawn before a format error is kept, as a conversion keeps
  // what it wrote; after a read error nothing complete was made and the old
  // picture stays.
  conversion::Converted ending{last, nullptr};
  if (!written) {
    ending.State.End = Ending::WriteError;
    ending.State.SystemError = target->Error();
    ending.State.Where = target->Failed();
    target->Discard();
  } else if (last.End == Ending::ReadError) {
    target->Discard();
  } else {
    ending.Output = std::move(target);
  }
  conversion::PutInPlace({&ending, 1}, nullptr);
  ending.State = conversion::Worded(std::move(ending.State));
  if (!ending.State.Succeeded()) return fail(task, ending.State);
  return static_cast<int>(Exit::Success);
}
