#include "contourflip/DrawCommand.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "chain/ChainOrientation.h"
#include "chain/ChainOutline.h"
#include "files/FileSystem.h"
#include "contourflip/Drawing.h"
#include "efd/EfdOrientation.h"
#include "efd/EfdOutline.h"
#include "contourflip/Failures.h"
#include "contourflip/JobPlan.h"
#include "contourflip/Messages.h"
#include "contourflip/ProgressLine.h"

namespace {

using conversion::Ending;
using conversion::Outcome;
using drawing::Look;

Look LookOf(orientation::Way way) {
  switch (way) {
  case orientation::Way::CounterClockwise: return Look::CounterClockwise;
  case orientation::Way::Clockwise: return Look::Clockwise;
  case orientation::Way::Degenerate: return Look::Degenerate;
  case orientation::Way::Invalid: break;
  }
  return Look::Invalid;
}

Look Seen(Look look, bool yDown) {
  if (!yDown) return look;
  return look == Look::CounterClockwise ? Look::Clockwise : look == Look::Clockwise ? Look::CounterClockwise : look;
}

// ---- The passes: each reads without an output and returns false, so
// that the format's own loop never reverses anything.

class EfdPanels final : public efd::Transform {
public:
  explicit EfdPanels(DrawPass& pass) : Draw(pass) {}
  Pass Begin() override { return Pass::Decide; }
  // Only the drawing looks at the rows: the counting reads as --report
  // does, holding none, and a value that is not finite leaves the area
  // without one, which is invalid as the drawing finds it.
  bool Looks() const noexcept override { return Draw.Sheet != nullptr; }
  void Look(std::span<const efd::Harmonic> rows) override {
    double largest = 0;
    Finite = true;
    for (const efd::Harmonic& row : rows)
      for (double value : row) {
        Finite = Finite && std::isfinite(value);
        largest = std::max(largest, std::abs(value));
      }
    if (Draw.Sheet == nullptr || !Finite) return;
    // Values beyond 2^±400 are drawn in units of a power of two near the
    // largest, so that no point of the outline overflows or underflows,
    // however large or small the record; the scaling is exact.
    const bool far = largest > 0x1p400 || (largest > 0 && largest < 0x1p-400);
    const int exponent = far ? std::ilogb(largest) : 0;
    Unit = std::ldexp(1.0, exponent);
    if (far) {
      Rows.assign(rows.begin(), rows.end());
      for (efd::Harmonic& row : Rows)
        for (double& value : row) value = std::ldexp(value, -exponent);
      efd::Outline(Rows, Points);
    } else {
      efd::Outline(rows, Points);
    }
    // The sheet draws y up: an outline whose y points down is turned over
    // here, so that it looks as in its picture.
    if (Draw.Options.YDown)
      for (drawing::Point& p : Points) p = std::conj(p);
  }
  // The area is the one --report gives: the same kind for the same record.
  bool Decide(std::string_view name, const efd::Area& area) override {
    const drawing::Look look = Finite ? Seen(LookOf(efd::WayOf(area)), Draw.Options.YDown) : drawing::Look::Invalid;
    if (Draw.Take(look, name) && Draw.Sheet != nullptr) {
      if (Finite)
        Draw.Sheet->Panel(Points, true, look, name, Unit);
      else
        Draw.Sheet->Panel({}, true, look, name, 1, "a value that is not finite");
    }
    return false;
  }

private:
  DrawPass& Draw;
  bool Finite = true;
  double Unit = 1;
  std::vector<efd::Harmonic> Rows;
  std::vector<drawing::Point> Points;
};

// Takes what is written and keeps nothing.
class Nowhere final : public TOutputSink {
public:
  bool Write(const char*, std::size_t) noexcept override { return true; }
};

// The path of page (from 2) of the drawing at path: OUT-2.svg beside OUT.svg.
std::string PagePath(const std::string& path, std::size_t page) {
#ifdef _WIN32
  const std::size_t name = path.find_last_of("/\\") + 1;
#else
  const std::size_t name = path.find_last_of('/') + 1;
#endif
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

// Whether the system lets the run hold count files open, the soft limit
// raised up to the hard one where it is lower; most is the limit then.
// Windows' C library has a fixed limit, and a page past it fails as it is
// made, with the system's reason.
bool RoomToHoldOpen(std::size_t count, std::size_t& most) {
#ifdef _WIN32
  (void)count;
  (void)most;
  return true;
#else
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  const auto wanted = static_cast<rlim_t>(count);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return true;
  most = static_cast<std::size_t>(limit.rlim_cur);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
    most = static_cast<std::size_t>(limit.rlim_max);
    return false;
  }
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
#endif
}

// One pass over a file, told as a conversion of it is told.
Outcome Read(const Task& task, const conversion::Pass& pass, ProgressLine& progress) {
  return conversion::ReadThrough(task.Job.Input, pass, progress.ForInput());
}

}  // namespace

bool ParseLooks(std::string_view list, std::array<bool, drawing::Looks>& looks) {
  looks = {};
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    bool known = false;
    for (std::size_t k = 0; k < drawing::Looks; ++k) {
      if (word == drawing::StyleOf(static_cast<Look>(k)).Tag) looks[k] = known = true;
    }
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

bool DrawPass::Take(Look look, std::string_view name) {
  if (Summary != nullptr) Summary->Add(look, name);
  if (!Options.Drawn[static_cast<std::size_t>(look)]) return false;
  ++Panels;
  return true;
}

TConvertResult DrawEfdRecords(TTokenReader& reader, DrawPass& pass) {
  EfdPanels panels(pass);
  return efd::ConvertRecords(reader, nullptr, panels);
}

// The records one by one, as the format reads them, but past a chain that
// is too long or holds a code that is none: its terminal ends it as ever,
// and the drawing shows it invalid and goes on with the next record. Any
// other format error ends the pass, as it ends a conversion.
TConvertResult DrawChainRecords(TTokenReader& reader, DrawPass& pass) {
  chain::Record record;
  std::vector<drawing::Point> points;
  for (;;) {
    bool ended = false;
    TConvertResult result = chain::ReadHead(reader, record, ended);
    if (ended) return crDone;
    if (result != crDone) return result;
    result = chain::ReadChain(reader, record, ChainCodeLimit());
    if (result == crChainTooLong || result == crInvalidCode) {
      std::string why;
      if (result == crChainTooLong) {
        why = "over " + std::to_string(ChainCodeLimit()) + " codes";
      } else {
        why = '"';
        why.append(reader.Rejected()).append("\" is no code");
      }
      reader.Forgive();
      // The rest of its chain, up to the terminal.
      do {
        result = chain::ReadChain(reader, record, ChainCodeLimit());
        reader.Forgive();
      } while (result == crChainTooLong || result == crInvalidCode);
      if (result != crDone) return result;
      if (pass.Take(Look::Invalid, record.Name) && pass.Sheet != nullptr)
        pass.Sheet->Panel({}, false, Look::Invalid, record.Name, 1, why);
      reader.EndRecord();
      continue;
    }
    if (result != crDone) return result;
    const std::span<const std::int16_t> codes = record.Chain();
    const TChainShape shape = ChainShape(codes);
    // Codes name directions on the screen: --y-down leaves a chain as it is.
    const Look look = !shape.Valid ? Look::Invalid : !shape.Closed ? Look::Open : LookOf(chain::WayOf(shape));
    if (pass.Take(look, record.Name) && pass.Sheet != nullptr) {
      chain::Outline(codes, points);
      pass.Sheet->Panel(points, shape.Closed, look, record.Name);
    }
    reader.EndRecord();
  }
}

int DrawFiles(std::span<const std::string_view> inputs, const std::string& output, const Format* forced,
              const DrawOptions& options) {
  std::vector<Task> tasks;
  for (const std::string_view input : inputs) {
    if (input == "-") return UsageError("standard input cannot be drawn: --draw reads each file twice");
    if (input.empty()) return UsageError("empty file name");
    // A pipe or a FIFO by its name (/dev/stdin, <(...)) gives its content
    // once: the second reading would find nothing.
    if (files::StatusOf(std::string(input)).Type == files::FileType::Other) {
      Complain(NameOf(input, true) + ": a pipe cannot be drawn: --draw reads each file twice");
      return static_cast<int>(Exit::Failure);
    }
    Task task = TaskOf(input, output, nullptr);
    task.InputFormat = FormatFor(input, task.InputName, forced, task.Problem);
    if (task.InputFormat == nullptr) {
      Complain(task.Problem);
      return static_cast<int>(Exit::Failure);
    }
    tasks.push_back(std::move(task));
  }
  return DrawTasks(tasks, output, options);
}

int DrawTasks(std::span<const Task> tasks, const std::string& output, const DrawOptions& options) {
  // The output is checked against every input before anything is read.
  // Every job writes the one output, so that a second writer is no conflict.
  const std::vector<batch::JobCheck> checks =
      batch::CheckJobs(tasks.size(), [&](std::size_t i) { return std::optional<conversion::Job>(tasks[i].Job); });
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const batch::JobCheck& check = checks[i];
    if (check.Found != batch::Conflict::SameFile && check.Found != batch::Conflict::AnotherInput) continue;
    const Task& input = tasks[check.Found == batch::Conflict::SameFile ? i : check.Other];
    Complain(input.InputName + ": " + std::string(SameFileText) + " (" + input.OutputName + ")");
    return static_cast<int>(Exit::Failure);
  }

  const TaskList listed{tasks.size(), [&](std::size_t i) { return tasks[i]; }};
  ProgressLine progress({ProgressLine::Wanted(), ProgressLine::Wanted() ? 2 * InputBytes(listed) : 0, {}, {}});
  auto fail = [&](const Task& task, const Outcome& outcome) {
    progress.WriteAbove([&] { Complain(Failure(task, outcome)); });
    return static_cast<int>(Exit::Failure);
  };

  // First the records are counted, up to the first file that ends short:
  // the drawing ends where it does.
  drawing::Contents contents;
  contents.Records.Wanted =
      options.Wanted == orientation::Way::Clockwise ? Look::Clockwise : Look::CounterClockwise;
  std::vector<Outcome> counted;
  for (const Task& task : tasks) {
    DrawPass pass{options, &contents.Records};
    Outcome outcome = Read(task, [&](TTokenReader& reader) { return task.InputFormat->Draw(reader, pass); }, progress);
    // Nothing is written for a file that cannot be opened or read at all.
    if (outcome.End == Ending::InputNotOpened || outcome.End == Ending::Failed) return fail(task, outcome);
    contents.Files.push_back({conversion::FileName(task.Job.Input.Path), pass.Panels});
    const bool whole = outcome.Succeeded();
    counted.push_back(std::move(outcome));
    if (!whole) break;
  }

  // Large drawings are paged: OUT.svg, then OUT-2.svg and on beside it.
  // Each page is checked against every input before any output is opened.
  const bool paged = output != "-";
  std::vector<conversion::Place> pages{tasks.front().Job.Output};
  std::vector<std::string> pageNames{tasks.front().OutputName};
  if (paged) {
    const std::size_t count = drawing::PageCount(contents);
    for (std::size_t page = 2; page <= count; ++page) {
      pages.push_back(PlaceOf(PagePath(output, page)));
      pageNames.push_back(NameOf(pages.back().Path, false));
    }
  }
  if (pages.size() > 1) {
    for (const conversion::Place& page : pages) contents.PageNames.push_back(conversion::FileName(page.Path));
    const std::size_t inputCount = tasks.size();
    const std::vector<batch::JobCheck> pageChecks =
        batch::CheckJobs(inputCount + pages.size() - 1, [&](std::size_t i) {
          return std::optional<conversion::Job>(
              i < inputCount ? tasks[i].Job : conversion::Job{tasks.front().Job.Input, pages[i - inputCount + 1]});
        });
    for (std::size_t i = inputCount; i < pageChecks.size(); ++i) {
      const batch::JobCheck& check = pageChecks[i];
      if (check.Found != batch::Conflict::SameFile && check.Found != batch::Conflict::AnotherInput) continue;
      const Task& input = tasks[check.Found == batch::Conflict::SameFile ? 0 : check.Other];
      Complain(input.InputName + ": " + std::string(SameFileText) + " (" + pageNames[i - inputCount + 1] + ")");
      return static_cast<int>(Exit::Failure);
    }
  }

  // Every page's output is held open until the last is written, so that
  // all are put in place together, or none: its file and its folder, beside
  // the inputs and whatever else the run holds. A drawing of more pages
  // than that allows is refused before any is made.
  constexpr std::size_t HeldBesides = 32;
  if (std::size_t most = 0; !RoomToHoldOpen(2 * pages.size() + HeldBesides, most)) {
    Complain(pageNames.front() + ": " + std::to_string(pages.size()) + " pages take " +
             std::to_string(2 * pages.size() + HeldBesides) +
             " open files until all are written, and the system lets contourflip hold " + std::to_string(most) +
             " (ulimit -n): draw fewer records at a time, or raise the limit");
    return static_cast<int>(Exit::Failure);
  }
  std::vector<std::unique_ptr<conversion::Target>> targets;
  std::vector<char> flushed;  // of each page, once it is closed
  std::unique_ptr<TOutputFile> file;
  auto open = [&](std::size_t page, Outcome& opened) {
    targets.push_back(std::make_unique<conversion::Target>());
    if (!targets.back()->Make(pages[page], opened.SystemError)) {
      opened.End = Ending::OutputNotOpened;
      return false;
    }
    return true;
  };
  auto close = [&] {
    if (file != nullptr) flushed.push_back(file->Flush());
    file.reset();
  };
  if (Outcome opened; !open(0, opened)) return fail(tasks.front(), conversion::Worded(std::move(opened)));
  Outcome last;
  std::size_t lastTask = 0;
  Outcome pageOpened;
  bool pageFailed = false;
  Nowhere nowhere;
  {
    file = std::make_unique<TOutputFile>(*targets.front());
    drawing::Sheet sheet(*file, contents, options.YDown, [&]() -> TOutputFile& {
      close();
      // After a page that cannot be opened the rest is drawn to nowhere,
      // and the run fails.
      if (!pageFailed && !(pageFailed = !open(targets.size(), pageOpened)))
        file = std::make_unique<TOutputFile>(*targets.back());
      else
        file = std::make_unique<TOutputFile>(nowhere);
      return *file;
    });
    for (std::size_t i = 0; i < counted.size(); ++i) {
      const Task& task = tasks[i];
      lastTask = i;
      sheet.BeginFile();
      DrawPass pass{options, nullptr, &sheet};
      last = Read(task, [&](TTokenReader& reader) { return task.InputFormat->Draw(reader, pass); }, progress);
      if (last.End == Ending::Failed || last.End == Ending::InputNotOpened) break;
      // The sheet's size holds only if the file reads as it did.
      if (pass.Panels != contents.Files[i].Panels || last.End != counted[i].End || last.Result != counted[i].Result) {
        last.End = Ending::Failed;
        last.Reason = "the file changed while it was drawn";
        break;
      }
      if (!last.Succeeded()) break;
    }
    sheet.End();
    close();
  }

  // Each page ends as a single file's conversion ends: what was drawn before
  // a format error is kept, as it keeps what it wrote; after a read error
  // nothing complete was made and the old pictures stay.
  Task told = tasks[lastTask];
  if (pageFailed) {
    for (auto& target : targets) target->Discard();
    told.OutputName = pageNames[targets.size() - 1];
    return fail(told, conversion::Worded(std::move(pageOpened)));
  }
  std::vector<conversion::Converted> ends;
  for (std::size_t page = 0; page < targets.size(); ++page)
    ends.push_back(conversion::Finish(last, std::move(targets[page]), flushed[page] != 0, page));
  // All the pages are put in place, or none: the first that cannot be tells.
  const auto unkept = std::find_if(ends.begin(), ends.end(), [](const auto& end) { return end.Output == nullptr; });
  if (unkept != ends.end()) {
    for (conversion::Converted& end : ends)
      if (end.Output != nullptr) end.Output->Discard();
    told.OutputName = pageNames[unkept->Order];
    return fail(told, unkept->State);
  }
  conversion::KeepAll(ends, nullptr);
  for (const conversion::Converted& end : ends) {
    if (end.State.Succeeded()) continue;
    told.OutputName = pageNames[end.Order];
    return fail(told, end.State);
  }
  return static_cast<int>(Exit::Success);
}
