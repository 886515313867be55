#pragma once

// What contourflip's commands share: the formats, the messages, and the way
// every command goes: a task per file, all checked against each other, then
// each through the one conversion run.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionRun.h"
#include "Formats.h"

inline constexpr std::string_view Program = "contourflip";
extern const std::string_view Usage;

enum class Exit { Success = 0, Failure = 1, Usage = 2 };

// Control bytes, and bytes that are no UTF-8 character, as \xHH, so that a
// name never cuts a message short or writes raw bytes to the terminal (0x9B
// alone starts a command on many); UTF-8 stays as it is.
std::string Escaped(std::string_view text);

// "contourflip: text" on standard error.
void Complain(std::string_view text);
// Complains, points to --help and gives Exit::Usage.
int UsageError(std::string_view text);

// One file of a command: what it reads and writes, and how it is named in
// messages. Many of them are a batch: checked against each other, then run
// on a worker per core.
struct Task {
  conversion::Job Job;
  std::string InputName;
  std::string OutputName;
  const Format* Kind = nullptr;
  // Why the task cannot run at all, told in its place; empty when it can.
  std::string Problem;
};

// The tasks of a command, each made from the command line whenever it is
// needed, on any thread: a batch of tens of thousands of files holds a few
// tens of bytes a file rather than its tasks.
struct TaskList {
  std::size_t Count = 0;
  std::function<Task(std::size_t order)> At;
};
TaskList Listed(std::vector<Task> tasks);

// What the user is told of a task that did not succeed.
std::string Failure(const Task& task, const conversion::Outcome& outcome);

// A path given on the command line, '-' being the standard stream.
conversion::Place PlaceOf(std::string_view argument);
std::string NameOf(std::string_view argument, bool input);

// Routine is called for a task when a worker takes it, on that worker's
// thread, one call at a time. After is called in the order of the tasks, one
// call at a time, on whichever thread tells the task's outcome; it may
// overlap a call of Routine.
struct TaskHooks {
  // The routine for a task; it goes once the task has run.
  std::function<TReverseProc(std::size_t order, const Task& task)> Routine;
  // Called after a task whose routine ran (it may have stopped early).
  std::function<void(std::size_t order, const Task& task, const conversion::Outcome& outcome)> After;
};

// What the tasks that can run will read; 0 when that is not known.
std::uint64_t InputBytes(const TaskList& tasks);

// One worker per core.
unsigned DefaultWorkers();

// Checks every task against the others, then runs each through the
// conversion run, up to workers of them at a time, and reports their
// failures in the order of the tasks; a failed task does not stop the
// others. Returns how many failed.
std::size_t RunTasks(const TaskList& tasks, const TaskHooks& hooks, unsigned workers = 1);

// The tasks of --output-dir: each input to the folder under its own name.
// The inputs are not copied: they stay where they are for the tasks' life.
TaskList FolderTasks(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced);
// "contourflip: N of M files converted, K failed"
void WriteSummary(std::size_t total, std::size_t failed);

// The plain commands: every record reversed.
int ConvertOne(std::string_view input, std::string_view output, const Format& format);
int ConvertIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                      unsigned workers);

inline int ExitFor(std::size_t failed) { return static_cast<int>(failed == 0 ? Exit::Success : Exit::Failure); }
