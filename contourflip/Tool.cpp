/*
 * Runs a command's tasks on several threads and tells their outcomes in order, with the messages
 * and exit statuses that go with them. The convert commands build a TaskList and pass it to
 * RunTasks with a hook that supplies the routine of each task. RunTasks checks all the jobs
 * against each other first, lets workers convert files and put the outputs in place in groups, and
 * has one worker at a time tell what came of them. Failure and ConflictText word the messages, and
 * Complain writes them. Names from the command line go through Escaped before they are shown.
 */
#include "Tool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "Console.h"
#include "FileSystem.h"
#include "ProgressLine.h"
#include "JobPlan.h"

const std::string_view Usage =
    "Usage: contourflip [--format nef|chc] INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] [-j N] --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --to ccw|cw INPUT OUTPUT\n"
    "       contourflip [--format nef|chc] [-j N] --to ccw|cw\n"
    "                   --output-dir DIR INPUT...\n"
    "       contourflip [--format nef|chc] --report FILE...\n"
    "       contourflip [--format nef|chc] [--to ccw|cw] [--only KINDS]\n"
    "                   --draw OUT.svg FILE...\n"
    "       contourflip [--to ccw|cw] [--report] --align INPUT OUTPUT\n"
    "       contourflip [--to ccw|cw] [--report] [-j N] --align\n"
    "                   --output-dir DIR INPUT...\n"
    "\n"
    "Reverses the orientation of every closed contour in a shape file: clockwise\n"
    "contours become counter-clockwise, and the reverse.\n"
    "  nef  normalized elliptic Fourier descriptors: b and d of each harmonic\n"
    "       negated\n"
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
    "With --y-down y points down, as in image coordinates: ccw and cw are then\n"
    "as a person sees the outline on screen, and --draw does not mirror it.\n"
    "--report lists each record of each FILE on standard output, tab-separated:\n"
    "file, record, orientation (ccw, cw, degenerate or invalid), signed area, and\n"
    "'open' for a chain that does not return to its start. --to converts like\n"
    "the plain command but reverses only the records not yet running the wanted\n"
    "way; the others, degenerate and invalid ones too, are written unreversed.\n"
    "--to holds one record at a time, up to 64 MB of nef coefficients.\n"
    "--draw draws every record of the FILEs, in order, into one SVG picture: a\n"
    "panel each with its outline, a dot where it starts, an arrowhead the way it\n"
    "runs, its size, and in colour, line and word the orientation --report gives,\n"
    "or open for a chain that does not return to its start; at the top, how many\n"
    "records of each kind there are and which do not run the --to way (ccw).\n"
    "Each FILE is read twice, so standard input cannot be drawn. A chain too long\n"
    "or with a code that is none is drawn invalid; any other format error ends\n"
    "the drawing where it stands, keeping the panels before it.\n"
    "--align (nef only) takes every record of the INPUTs as one data set and\n"
    "writes each whose start can be told at the set's common end of its first\n"
    "ellipse's major axis (even harmonics negated); the others unchanged. Each\n"
    "INPUT is read twice. The counts and groups go to standard error; with\n"
    "--report a line per record goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --format nef|chc     the format of the input files\n"
    "  --output-dir DIR     convert many files into DIR\n"
    "  --to ccw|cw          make every record run this way; counts on standard error\n"
    "  --report             list the orientation of every record of the files\n"
    "  --draw OUT.svg       draw every record of the files into OUT.svg\n"
    "  --align              move every record's start to its data set's common end\n"
    "  --only KINDS         with --draw: draw only these kinds, a list of ccw, cw,\n"
    "                       degenerate, invalid and open (cw,open); all are counted\n"
    "  --y-down             with --report, --to, --draw or --align: the data's y\n"
    "                       points down\n"
    "  -j N, --jobs N       with --output-dir, convert N files at a time (default:\n"
    "                       one per core); --report and --draw read one file at a\n"
    "                       time\n"
    "  --quiet              no progress line on a terminal during long runs\n"
    "  -h, --help           show this text and exit (/? too on Windows)\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every file converted (or was read), 1 when a file could\n"
    "not be, 2 for bad usage.\n";

namespace {

const char* const StandardInputName = "<stdin>";
const char* const StandardOutputName = "<stdout>";

// "INPUT:LINE: " of a message about where the input stopped.
std::string Where(const Task& task, const conversion::Outcome& outcome) {
  return task.InputName + ":" + std::to_string(outcome.Line) + ": ";
}

// The record's name comes from the input's data, so it is escaped. The leading space lets the
// result be appended directly, and an empty name adds nothing.
std::string InRecord(const conversion::Outcome& outcome) {
  return outcome.RecordName.empty() ? std::string() : " (record " + Escaped(outcome.RecordName) + ")";
}

// The token a routine could not take, what it expected there, and what may
// explain it.
std::string Found(const conversion::Outcome& outcome) {
  // An ending that is not about a single token leaves Token empty, and the message then stops
  // before this part.
  if (outcome.Token.empty()) return {};
  std::string text = ": found \"" + Escaped(outcome.Token) + "\" where " + outcome.Expected + " was expected";
  if (!outcome.Note.empty()) text += "; " + outcome.Note;
  return text;
}

}  // namespace

// Words an outcome for the user, with the names of the task as they stand, since NameOf has
// escaped them already. The endings that give an empty string are those with nothing to tell here.
// The switch has no default, so a compiler can point out an ending that is added later without a
// text.
std::string Failure(const Task& task, const conversion::Outcome& outcome) {
  using conversion::Ending;
  const std::string& why = outcome.Reason;
  switch (outcome.End) {
  case Ending::NoPath:
  case Ending::SameFile:  // settled by the checks before the run
  case Ending::Done:
    break;
  case Ending::InputNotOpened:
    return "cannot open input file " + task.InputName + ": " + why;
  case Ending::OutputNotOpened:
    return "cannot create output file " + task.OutputName + ": " + why;
  case Ending::FormatError:
  case Ending::LongWord:
    return Where(task, outcome) + why + InRecord(outcome) + Found(outcome);
  case Ending::ReadError:
    return "cannot read input file " + task.InputName + ": " + why;
  case Ending::WriteError:
    return task.OutputName + ": " + std::string(WriteFailedText) + ": " + why;
  case Ending::NotFlushed:
    return task.OutputName + ": " + std::string(NotFlushedText) + " (" + why + "): it may not survive a crash";
  case Ending::OutputTaken:
    return task.InputName + ": not converted: " + task.OutputName + ": " + Escaped(why);
  case Ending::Cancelled:
    return task.InputName + ": " + why + "; " + task.OutputName + " left as it was";
  case Ending::Failed: {
    std::string text = Where(task, outcome) + why + InRecord(outcome);
    // Standard output cannot be said to be as it was, since part of the result may have gone out
    // already.
    if (!task.Job.Output.Standard) text += "; " + task.OutputName + " left as it was";
    return text;
  }
  }
  return {};
}

namespace {

// other is the task that check.Other names. Only the texts for AnotherInput and SecondOutput
// mention it, but the caller builds it for every kind of conflict.
std::string ConflictText(const Task& task, const batch::JobCheck& check, const Task& other) {
  std::string text = task.InputName + ": ";
  switch (check.Kind) {
  case batch::Conflict::None:
    break;
  case batch::Conflict::SameFile:
    text += std::string(SameFileText) + " (" + task.OutputName + ")";
    break;
  case batch::Conflict::AnotherInput:
    text += std::string(SameFileText) + " (" + task.OutputName + " is the input " + other.InputName + ")";
    break;
  case batch::Conflict::SecondOutput:
    text += "not converted: another input, " + other.InputName + ", is written to " + task.OutputName;
    break;
  }
  return text;
}


// Tells whether After may be called. A hook may look up what its routine left for this order, so a
// task that ended before its routine ran must not reach it. Every ending not listed counts as ran,
// a cancelled or failed one too.
bool RoutineRan(const conversion::Outcome& outcome) {
  using conversion::Ending;
  return outcome.End != Ending::NoPath && outcome.End != Ending::SameFile &&
         outcome.End != Ending::InputNotOpened && outcome.End != Ending::OutputNotOpened;
}

// How many bytes the UTF-8 character at the start of text has; 0 when they
// are none that UTF-8 allows: cut short, too long a form for the character,
// a surrogate, or beyond U+10FFFF.
std::size_t Utf8Length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs at least one byte of text. Bytes are taken as unsigned because a plain char may be
  // negative, which would upset the comparisons below.
  const unsigned char lead = byte(0);
  // The second byte's range narrows where the lead alone would allow a
  // forbidden form.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start an overlong form,
  // so none of them is a lead. Such a byte matches no branch and leaves length at 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 80 is U+0800, the first character that needs three bytes; a lower second byte would be
    // an overlong form. After ED, a second byte from A0 on would start the surrogates at U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last there is.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // The size is tested before byte(1) is read, so a lead at the very end of the text is not read
  // past.
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

// Makes text fit for a message or a table: printable ASCII and well-formed UTF-8 stay, and any
// other byte becomes \x and two hex digits. A tab between a and b gives a\x09b. A backslash stays
// single, so the result is for reading and cannot be turned back reliably.
std::string Escaped(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  auto printable = [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  };
  if (std::all_of(text.begin(), text.end(), printable)) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    // A malformed sequence is escaped one byte at a time, so what follows is looked at afresh: C3
    // followed by the letter a gives \xc3a, with the a kept.
    const std::size_t length = byte >= 0x80 ? Utf8Length(text.substr(at)) : printable(text[at]) ? 1 : 0;
    if (length != 0) {
      escaped.append(text.substr(at, length));
      at += length;
    } else {
      escaped += "\\x";
      escaped += Hex[byte >> 4];
      escaped += Hex[byte & 0xF];
      ++at;
    }
  }
  return escaped;
}

// Builds the whole line, newline included, and hands it over in one write. It escapes nothing, so
// names and data in text must have been through Escaped. During a run it is called inside
// WriteAbove, which clears the progress line first.
void Complain(std::string_view text) {
  std::string line(Program);
  line += ": ";
  line += text;
  line += '\n';
  console::Write(console::Channel::Error, line);
}

// Only writes the message and returns the status; ending the program with it is up to the caller.
int UsageError(std::string_view text) {
  Complain(text);
  console::Write(console::Channel::Error, "Try '" + std::string(Program) + " --help'.\n");
  return static_cast<int>(Exit::Usage);
}

TaskList Listed(std::vector<Task> tasks) {
  // The function in the list may be copied and called from several workers; the copies share this
  // constant vector, and each call returns a task of its own.
  auto held = std::make_shared<const std::vector<Task>>(std::move(tasks));
  return {held->size(), [held](std::size_t order) { return (*held)[order]; }};
}

conversion::Place PlaceOf(std::string_view argument) {
  return argument == "-" ? conversion::Place::StandardStream() : conversion::Place::File(std::string(argument));
}

std::string NameOf(std::string_view argument, bool input) {
  if (argument == "-") return input ? StandardInputName : StandardOutputName;
  return Escaped(argument);
}

std::uint64_t InputBytes(const TaskList& tasks) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < tasks.Count; ++i) {
    const Task task = tasks.At(i);
    if (!task.Problem.empty()) continue;
    if (task.Job.Input.Standard) return 0;
    const files::Status status = files::StatusOf(task.Job.Input.Path);
    // A pipe or a device has no size to count on, and a file that is not there has none either.
    // One such input makes the total unknown, since a partial sum would let the percentage reach
    // 100 too early.
    if (status.Type != files::FileType::Regular) return 0;
    total += status.Size;
  }
  return total;
}

// hardware_concurrency may return 0 when the number is not known; one worker is used then.
unsigned DefaultWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs all the tasks and returns how many failed. A task with a problem or a conflict is not run
// but still gets its message in its turn. hooks.Routine must be set, while hooks.After may be
// empty. An exception from a task or a hook stops further tasks from being taken and is rethrown
// here after all the threads have been joined.
std::size_t RunTasks(const TaskList& tasks, const TaskHooks& hooks, unsigned workers) {
  const std::size_t count = tasks.Count;
  // Every identity is settled before the first output is opened.
  const std::vector<batch::JobCheck> checks = batch::CheckJobs(
      count,
      [&](std::size_t i) {
        Task task = tasks.At(i);
        // A task with a problem gives no job but keeps its place, so that checks[i] still belongs
        // to task i.
        return task.Problem.empty() ? std::optional<conversion::Job>(std::move(task.Job)) : std::nullopt;
      },
      workers);

  // What a task came to, held from when it is known until it is told: a
  // batch holds the tasks that run and those that wait to be told, not all.
  struct TEnd {
    std::string Problem;  // told in the task's place instead of running it
    conversion::Outcome Outcome;
    std::exception_ptr Thrown;
  };
  // Slot i belongs to the worker that took task i until done[i] is set under the lock; from then
  // on only the teller touches it.
  std::vector<std::unique_ptr<TEnd>> ends(count);
  // vector<bool> packs its flags into shared words, so even writes to different elements need the
  // lock.
  std::vector<bool> done(count, false);  // under the lock of telling
  // Adding up the sizes asks the file system about every input, so it is done only when the line
  // will be shown.
  ProgressLine progress({ProgressLine::Wanted(), ProgressLine::Wanted() ? InputBytes(tasks) : 0, {}, {}});

  // Each worker takes the next task not yet taken. The outcomes are told in
  // the order of the tasks, by one worker at a time: whoever finishes a task
  // while nobody tells tells every finished one in order, outside the lock,
  // so that a standard error that blocks holds up that worker alone.
  std::atomic<std::size_t> next{0};
  // The order is what ties a claim to its task: the same number goes to Convert with the job and
  // to Taken when the outcome is told.
  conversion::Claims outputs([&](std::size_t order) { return tasks.At(order).Job.Output.Path; });
  std::mutex making;
  std::mutex telling;
  // With tasks 0 and 2 done and 1 still running this is 1; once 1 is done it jumps to 3, and both
  // 1 and 2 can be told.
  std::size_t finished = 0;  // the tasks before it are all done
  std::size_t told = 0;      // touched by the worker telling only
  bool someoneTells = false;
  std::size_t failed = 0;
  std::exception_ptr thrown;
  // Tells one finished task and frees its end on return. An exception comes before a problem, and
  // a problem before the outcome, which means nothing for a task that was not run.
  auto tell = [&](std::size_t i) {
    const std::unique_ptr<TEnd> end = std::move(ends[i]);
    if (end->Thrown) std::rethrow_exception(end->Thrown);
    if (!end->Problem.empty()) {
      progress.WriteAbove([&] { Complain(end->Problem); });
      ++failed;
      return;
    }
    conversion::Outcome& outcome = end->Outcome;
    // An output put in place whole and then taken by an earlier job's, which
    // the file system makes the same file, was not converted after all.
    if (std::string by; outcome.Succeeded() && outputs.Taken(i, by)) conversion::TellTaken(outcome, by);
    // Read after the check for a taken output, which may have changed the outcome, so that After
    // gets the final one.
    const bool after = hooks.After && RoutineRan(outcome);
    // A plain success has nothing to tell, so its task need not be built again.
    if (outcome.Succeeded() && !after) return;
    const Task task = tasks.At(i);
    // Messages go on a line of their own, never into the progress line.
    if (!outcome.Succeeded()) {
      progress.WriteAbove([&] { Complain(Failure(task, outcome)); });
      ++failed;
    }
    if (after) progress.WriteAbove([&] { hooks.After(i, task, outcome); });
  };
  // Marks tasks as done and, unless another worker is telling already, tells all that are ready. A
  // worker that finds a teller at work can leave at once: the teller looks at finished again each
  // time it takes the lock back.
  auto finish = [&](std::span<const std::size_t> indices) {
    std::unique_lock lock(telling);
    for (std::size_t i : indices) done[i] = true;
    while (finished < count && done[finished]) ++finished;
    if (someoneTells) return;
    someoneTells = true;
    while (!thrown && told < finished) {
      // Copied under the lock, because other workers may move finished on while this one tells
      // without it.
      const std::size_t until = finished;
      lock.unlock();
      std::exception_ptr caught;
      try {
        for (; told < until; ++told) tell(told);
      } catch (...) {
        caught = std::current_exception();
      }
      lock.lock();
      if (caught) {
        // Told on the thread that started the run, once the workers are
        // done; nothing more is started.
        thrown = caught;
        next = count;
      }
    }
    // Cleared under the same lock that showed nothing was left to tell. A task finished later
    // finds the flag down and is told by its own worker, so none is left over.
    someoneTells = false;
  };
  // Each worker puts its outputs in place in groups, flushed together: one
  // wait for the disk for a group, not one a file.
  const std::size_t wanted = std::min<std::size_t>(workers, count);
  const std::size_t groupSize = files::FlushedTogether(static_cast<unsigned>(wanted));
  auto work = [&] {
    std::vector<std::size_t> held;
    std::vector<conversion::Converted> group;
    // Puts the held outputs in place and then finishes their tasks. group[k] is the output of task
    // held[k], so the two lists grow and empty together.
    auto putGroup = [&] {
      try {
        conversion::KeepAll(group, &outputs);
        for (std::size_t k = 0; k < group.size(); ++k) ends[held[k]]->Outcome = std::move(group[k].State);
      } catch (...) {
        // An exception cannot be pinned on one output here, so every task of the group carries it.
        for (std::size_t i : held) ends[i]->Thrown = std::current_exception();
      }
      group.clear();
      // held is read by finish, so it is emptied only afterwards.
      finish(held);
      held.clear();
    };
    // The increment is atomic, so no two workers get the same task. Setting next to count makes
    // each worker leave the loop at its next turn.
    for (std::size_t i; (i = next++) < count;) {
      try {
        // Made outside the inner try: without this slot there would be nowhere to keep the task's
        // exception.
        ends[i] = std::make_unique<TEnd>();
        TEnd& end = *ends[i];
        try {
          Task task = tasks.At(i);
          const batch::JobCheck& check = checks[i];
          if (!task.Problem.empty()) {
            end.Problem = std::move(task.Problem);
          } else if (check.Kind != batch::Conflict::None) {
            end.Problem = ConflictText(task, check, tasks.At(check.Other));
          } else {
            TReverseProc routine;
            {
              std::lock_guard lock(making);
              // Only the making of the routine is serialised, which lets hooks keep shared state;
              // the conversion itself runs outside the lock, beside those of other workers.
              routine = hooks.Routine(i, task);
            }
            conversion::Converted converted = conversion::Convert(task.Job, routine, {progress.ForInput(), i});
            // An output that is still to be put in place waits in the group, and its task is not
            // finished yet: telling it now would report a success that is not settled. Without an
            // output the state is final.
            if (converted.Output != nullptr) {
              // Room for a whole group is made in both lists first, so neither push has to
              // allocate and they cannot get out of step.
              group.reserve(groupSize);
              held.reserve(groupSize);
              group.push_back(std::move(converted));
              held.push_back(i);
              if (group.size() >= groupSize) putGroup();
              continue;
            }
            end.Outcome = std::move(converted.State);
          }
        } catch (...) {
          end.Thrown = std::current_exception();
        }
      } catch (...) {
        // No room even for the task's end: the run stops with it.
        std::lock_guard lock(telling);
        // An earlier exception is kept. With thrown set before finish marks this task as done, the
        // telling loop stops before it reaches the empty slot.
        if (!thrown) thrown = std::current_exception();
        next = count;
      }
      finish({&i, 1});
    }
    // The last group is seldom full; without this its outputs would not be put in place and their
    // tasks would never be told.
    if (!group.empty()) putGroup();
  };

  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those that started share the work.
  }
  // The calling thread is a worker too: 4 workers for 10 files make 3 helpers, and a single file
  // starts none.
  work();
  // Once all the helpers have been joined, thrown and failed can be read without the lock.
  for (std::thread& helper : helpers) helper.join();
  if (thrown) std::rethrow_exception(thrown);
  return failed;
}

// Lists one task per input, each writing into folder under the input's own file name. The list
// keeps the span but not the strings behind it, so the arguments must outlive the run, as must the
// forced format.
TaskList FolderTasks(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced) {
  // Held from before the outputs are checked to the end of the run, so that
  // the folder moved or replaced by a link meanwhile cannot send them
  // elsewhere. One that cannot be opened fails each output by its path.
  int error = 0;
  std::shared_ptr<const files::Folder> held =
      std::make_shared<const files::Folder>(files::Folder::Open(folder, error));
  // An empty pointer makes the tasks below name their outputs by path instead of through the open
  // folder.
  if (!held->IsOpen()) held.reset();
  return {inputs.size(), [inputs, folder, forced, held](std::size_t order) {
            const std::string_view input = inputs[order];
            Task task;
            task.InputName = NameOf(input, true);
            std::string name = conversion::FileName(std::string(input));
            task.Kind = forced != nullptr ? forced : FormatOfPath(name);
            std::string output = files::Joined(folder, name);
            // Taken before output is moved into the job below.
            task.OutputName = Escaped(output);
            task.Job = {PlaceOf(input), held != nullptr ? conversion::Place::InFolder(held, name)
                                                        : conversion::Place::File(std::move(output))};
            // Tested first, so that '-' gets this message whether or not a format was given.
            if (input == "-") {
              task.Problem = "standard input cannot be converted into a folder";
            } else if (task.Kind == nullptr) {
              task.Problem =
                  task.InputName + ": cannot tell the format from the file name; use --format nef or --format chc";
            } else if (name.empty() || name == "." || name == "..") {
              // Joined to the folder, these would name the folder itself or its parent rather than
              // a file in it.
              task.Problem = task.InputName + ": not a file name";
            }
            return task;
          }};
}

// For 3 files of which 1 failed it writes "2 of 3 files converted, 1 failed". failed must not
// exceed total, since the difference is unsigned.
void WriteSummary(std::size_t total, std::size_t failed) {
  Complain(std::to_string(total - failed) + " of " + std::to_string(total) + " file" + (total == 1 ? "" : "s") +
           " converted, " + std::to_string(failed) + " failed");
}

namespace {

// Kind is not null here: RunTasks asks for a routine only when a task has no problem, and
// FolderTasks gives a task without a format one.
TReverseProc Reversal(std::size_t, const Task& task) { return task.Kind->Reverse; }

}  // namespace

// Runs a list of one task, so a single file goes through the same checks and messages as a batch.
// The task points to format, which has to last until the run is over.
int ConvertOne(std::string_view input, std::string_view output, const Format& format) {
  Task task{{PlaceOf(input), PlaceOf(output)}, NameOf(input, true), NameOf(output, false), &format, {}};
  return ExitFor(RunTasks(Listed({task}), {Reversal, {}}));
}

// The summary follows the messages of all the tasks, since RunTasks returns only when every
// outcome has been told. If it throws, no summary is written.
int ConvertIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                      unsigned workers) {
  std::size_t failed = RunTasks(FolderTasks(inputs, folder, forced), {Reversal, {}}, workers);
  WriteSummary(inputs.size(), failed);
  return ExitFor(failed);
}
