#pragma once

// The tasks of a command: a file each, what it reads and writes, and how it
// is named in messages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ConversionRun.h"
#include "contourflip/Formats.h"

struct Task {
  conversion::Job Job;
  std::string InputName;
  std::string OutputName;
  const Format* InputFormat = nullptr;
  // Why the task cannot run at all, told in its place; empty when it can.
  std::string Problem;
};

// The tasks of a command, each made from the command line whenever it is
// needed, on any thread: a batch of tens of thousands of files holds a few
// tens of bytes a file rather than its tasks.
struct TaskList {
  std::size_t Count = 0;
  std::function<Task(std::size_t order)> At;
  // A task's job alone, nothing for one with a problem, where that is
  // cheaper than the task: a run checks every job before it runs a task.
  std::function<std::optional<conversion::Job>(std::size_t order)> JobAt = {};
};
// The job of a task that can run, by JobAt when the list has it.
std::optional<conversion::Job> JobOf(const TaskList& tasks, std::size_t order);
TaskList Listed(std::vector<Task> tasks);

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

// A path given on the command line, '-' being the standard stream.
conversion::Place PlaceOf(std::string_view argument);
std::string NameOf(std::string_view argument, bool input);

// A task of one input and one output named on the command line, in the
// format given.
Task TaskOf(std::string_view input, std::string_view output, const Format* format);

// What the tasks that can run will read; 0 when that is not known.
std::uint64_t InputBytes(const TaskList& tasks);
