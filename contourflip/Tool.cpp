#include "Tool.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "Console.h"
#include "FileSystem.h"
#include "ProgressLine.h"
#include "ReverseChainFile.h"
#include "ReverseEfdFile.h"

const std::string_view Usage =
    "Usage: contourflip [--format nef|chc] INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] [-j N] --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --to ccw|cw INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] [-j N] --to ccw|cw --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --report FILE...\n"
    "\n"
    "Reverses the orientation of every closed contour in a shape file: clockwise\n"
    "contours become counter-clockwise, and the reverse.\n"
    "  nef  normalized elliptic Fourier descriptors: b and d of each harmonic negated\n"
    "  chc  8-direction chain codes: codes written last to first, each turned\n"
    "\n"
    "The format comes from INPUT's extension (.nef or .chc, any case) unless\n"
    "--format is given. '-' as INPUT reads standard input, as OUTPUT writes\n"
    "standard output. With --output-dir each INPUT is written to DIR under its\n"
    "own name, and a failed file does not stop the others. An output file is\n"
    "replaced only once it is complete (or holds what came before a format\n"
    "error); an output that is one of the inputs is refused.\n"
    "\n"
    "Counter-clockwise (ccw) means a positive signed area with x to the right and\n"
    "y up; chain codes count Freeman's way: 0 is +x, 2 is +y, 4 is -x, 6 is -y.\n"
    "--report lists each record of each FILE on standard output, tab-separated:\n"
    "file, record, orientation (ccw, cw, degenerate or invalid), signed area, and\n"
    "'open' for a chain that does not return to its start. --to converts like\n"
    "the plain command but reverses only the records not yet running the wanted\n"
    "way; the others, degenerate and invalid ones too, are written unreversed.\n"
    "--to holds one record at a time, up to 64 MB of nef coefficients.\n"
    "\n"
    "Options:\n"
    "  --format nef|chc     the format of the input files\n"
    "  --output-dir DIR     convert many files into DIR\n"
    "  --to ccw|cw          make every record run this way; counts on standard error\n"
    "  --report             list the orientation of every record of the files\n"
    "  -j N, --jobs N       with --output-dir, convert N files at a time (default: one\n"
    "                       per core); --report reads one file at a time\n"
    "  --quiet              no progress line on a terminal during long runs\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every file converted (or was read), 1 when a file could\n"
    "not be, 2 for bad usage.\n";

namespace {

constexpr Format Formats[] = {
    {"nef", FormatKind::Nef, ReverseEfdFile},
    {"chc", FormatKind::Chc, ReverseChainFile},
};

const char* const StandardInputName = "<stdin>";
const char* const StandardOutputName = "<stdout>";

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Reason(int error) { return files::ErrorText(error); }

// "INPUT:LINE: " of a message about where the input stopped.
std::string Where(const Task& task, const conversion::Outcome& outcome) {
  return task.InputName + ":" + std::to_string(outcome.Line) + ": ";
}

std::string InRecord(const conversion::Outcome& outcome) {
  return outcome.RecordName.empty() ? std::string() : " (record " + Escaped(outcome.RecordName) + ")";
}

// What the user is told of a task that did not succeed.
std::string Failure(const Task& task, const conversion::Outcome& outcome) {
  using conversion::Ending;
  switch (outcome.End) {
  case Ending::NoPath:
  case Ending::SameFile:  // settled by the checks before the run
  case Ending::Done:
    break;
  case Ending::InputNotOpened:
    return "cannot open input file " + task.InputName + ": " + Reason(outcome.SystemError);
  case Ending::OutputNotOpened:
    return "cannot create output file " + task.OutputName + ": " + Reason(outcome.SystemError);
  case Ending::FormatError:
    return Where(task, outcome) + std::string(ResultText(outcome.Result)) + InRecord(outcome);
  case Ending::LongWord:
    return Where(task, outcome) + "word longer than " + std::to_string(TTokenReader::MaxTokenLength) +
           " characters" + InRecord(outcome);
  case Ending::ReadError:
    return "cannot read input file " + task.InputName + ": " + Reason(outcome.SystemError);
  case Ending::WriteError:
    return task.OutputName + ": " + std::string(WriteFailedText) + ": " + Reason(outcome.SystemError);
  case Ending::Cancelled:
    return task.InputName + ": cancelled; " + task.OutputName + " left as it was";
  case Ending::Failed: {
    std::string text = Where(task, outcome) + outcome.Text + InRecord(outcome);
    if (!task.Job.Output.Standard) text += "; " + task.OutputName + " left as it was";
    return text;
  }
  }
  return {};
}

std::string ConflictText(const Task& task, const conversion::JobCheck& check, const Task& other) {
  std::string text = task.InputName + ": ";
  switch (check.Kind) {
  case conversion::Conflict::None:
    break;
  case conversion::Conflict::SameFile:
    text += std::string(SameFileText) + " (" + task.OutputName + ")";
    break;
  case conversion::Conflict::AnotherInput:
    text += std::string(SameFileText) + " (" + task.OutputName + " is the input " + other.InputName + ")";
    break;
  case conversion::Conflict::SecondOutput:
    text += "not converted: another input, " + other.InputName + ", is written to " + task.OutputName;
    break;
  }
  return text;
}

// What the tasks that can run will read; 0 when that is not known.
std::uint64_t InputBytes(const std::vector<Task>& tasks) {
  std::uint64_t total = 0;
  for (const Task& task : tasks) {
    if (!task.Problem.empty()) continue;
    if (task.Job.Input.Standard) return 0;
    const files::Status status = files::StatusOf(task.Job.Input.Path);
    if (status.Type != files::Kind::Regular) return 0;
    total += status.Size;
  }
  return total;
}

bool RoutineRan(const conversion::Outcome& outcome) {
  using conversion::Ending;
  return outcome.End != Ending::NoPath && outcome.End != Ending::SameFile &&
         outcome.End != Ending::InputNotOpened && outcome.End != Ending::OutputNotOpened;
}

}  // namespace

const Format* FindFormat(std::string_view name) {
  for (const Format& format : Formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

const Format* FormatOfPath(const std::string& path) {
  std::string extension = Lowered(files::TextOf(files::PathOf(path).extension()));
  if (extension.size() < 2) return nullptr;
  return FindFormat(std::string_view(extension).substr(1));
}

std::string Escaped(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  auto control = [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  if (std::none_of(text.begin(), text.end(), control)) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (control(c)) {
      escaped += "\\x";
      escaped += Hex[byte >> 4];
      escaped += Hex[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void Complain(std::string_view text) {
  std::string line(Program);
  line += ": ";
  line += text;
  line += '\n';
  console::Write(console::Stream::Error, line);
}

int UsageError(std::string_view text) {
  Complain(text);
  console::Write(console::Stream::Error, "Try '" + std::string(Program) + " --help'.\n");
  return static_cast<int>(Exit::Usage);
}

conversion::Place PlaceOf(const std::string& argument) {
  return argument == "-" ? conversion::Place::StandardStream() : conversion::Place::File(argument);
}

std::string NameOf(const std::string& argument, bool input) {
  if (argument == "-") return input ? StandardInputName : StandardOutputName;
  return Escaped(argument);
}

unsigned DefaultWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

std::size_t RunTasks(const std::vector<Task>& tasks, const TaskHooks& hooks, unsigned workers) {
  std::vector<conversion::Job> jobs;
  std::vector<std::size_t> taskOfJob;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (!tasks[i].Problem.empty()) continue;
    jobs.push_back(tasks[i].Job);
    taskOfJob.push_back(i);
  }
  // Every identity is settled before the first output is opened.
  const std::vector<conversion::JobCheck> checks = conversion::CheckJobs(jobs, workers);
  // The copies of the paths go, to make room for the outcomes.
  const std::size_t jobCount = jobs.size();
  std::vector<conversion::Job>().swap(jobs);

  // What each task comes to. The routines are made here, in order, before
  // any task runs.
  struct TSlot {
    std::string Problem;  // told in the task's place instead of running it
    conversion::Routine Routine;
    conversion::Outcome Outcome;
    std::exception_ptr Thrown;
    bool Done = false;
  };
  std::vector<TSlot> slots(tasks.size());
  ProgressLine progress({ProgressLine::Wanted(), ProgressLine::Wanted() ? InputBytes(tasks) : 0, {}, {}});
  for (std::size_t job = 0, i = 0; i < tasks.size(); ++i) {
    TSlot& slot = slots[i];
    slot.Problem = tasks[i].Problem;
    if (!slot.Problem.empty()) continue;
    const conversion::JobCheck& check = checks[job++];
    if (check.Kind != conversion::Conflict::None)
      slot.Problem = ConflictText(tasks[i], check, tasks[taskOfJob[check.Other]]);
    else
      slot.Routine = hooks.Routine(tasks[i]);
  }

  // Each worker takes the next task not yet taken. Whoever finishes the
  // first task not yet told tells it and every finished one after it, so
  // that outcomes come out in the order of the tasks; the workers never wait
  // for one another but for that.
  std::atomic<std::size_t> next{0};
  std::mutex telling;
  std::size_t told = 0;
  std::size_t failed = 0;
  std::exception_ptr thrown;
  auto tell = [&](std::size_t i) {
    TSlot& slot = slots[i];
    if (slot.Thrown) {
      thrown = slot.Thrown;
      next = tasks.size();  // nothing more is started
    } else if (!slot.Problem.empty()) {
      progress.WriteAbove([&] { Complain(slot.Problem); });
      ++failed;
    } else {
      // Messages go on a line of their own, never into the progress line.
      if (!slot.Outcome.Succeeded()) {
        progress.WriteAbove([&] { Complain(Failure(tasks[i], slot.Outcome)); });
        ++failed;
      }
      if (hooks.After && RoutineRan(slot.Outcome)) progress.WriteAbove([&] { hooks.After(tasks[i], slot.Outcome); });
    }
  };
  auto work = [&] {
    for (std::size_t i; (i = next++) < tasks.size();) {
      TSlot& slot = slots[i];
      if (slot.Problem.empty()) {
        try {
          slot.Outcome = conversion::Run(tasks[i].Job, slot.Routine, {progress.ForInput()});
        } catch (...) {
          slot.Thrown = std::current_exception();
        }
        slot.Routine = nullptr;  // what the routine holds goes with it
      }
      std::lock_guard lock(telling);
      slot.Done = true;
      try {
        for (; !thrown && told < tasks.size() && slots[told].Done; ++told) tell(told);
      } catch (...) {
        // Told on the thread that started the run, once the workers are done.
        thrown = std::current_exception();
        next = tasks.size();
      }
    }
  };

  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(workers, jobCount);
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those that started share the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (thrown) std::rethrow_exception(thrown);
  return failed;
}

std::vector<Task> FolderTasks(const std::vector<std::string>& inputs, const std::string& folder,
                              const Format* forced) {
  std::vector<Task> tasks;
  tasks.reserve(inputs.size());
  for (const std::string& input : inputs) {
    Task task;
    task.InputName = NameOf(input, true);
    std::string name = files::TextOf(files::PathOf(input).filename());
    task.Kind = forced != nullptr ? forced : FormatOfPath(name);
    std::string output = files::Joined(folder, name);
    task.OutputName = Escaped(output);
    task.Job = {PlaceOf(input), conversion::Place::File(output)};
    if (input == "-") {
      task.Problem = "standard input cannot be converted into a folder";
    } else if (task.Kind == nullptr) {
      task.Problem = task.InputName + ": cannot tell the format from the file name; use --format nef or --format chc";
    } else if (name.empty() || name == "." || name == "..") {
      task.Problem = task.InputName + ": not a file name";
    }
    tasks.push_back(std::move(task));
  }
  return tasks;
}

void WriteSummary(std::size_t total, std::size_t failed) {
  Complain(std::to_string(total - failed) + " of " + std::to_string(total) + " file" + (total == 1 ? "" : "s") +
           " converted, " + std::to_string(failed) + " failed");
}

namespace {

conversion::Routine Reversal(const Task& task) { return task.Kind->Reverse; }

}  // namespace

int ConvertOne(const std::string& input, const std::string& output, const Format& format) {
  Task task{{PlaceOf(input), PlaceOf(output)}, NameOf(input, true), NameOf(output, false), &format, {}};
  return ExitFor(RunTasks({task}, {Reversal, {}}));
}

int ConvertIntoFolder(const std::vector<std::string>& inputs, const std::string& folder, const Format* forced,
                      unsigned workers) {
  std::vector<Task> tasks = FolderTasks(inputs, folder, forced);
  std::size_t failed = RunTasks(tasks, {Reversal, {}}, workers);
  WriteSummary(tasks.size(), failed);
  return ExitFor(failed);
}
