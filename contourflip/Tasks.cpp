/*
 * Turns command-line arguments into tasks and looks up their jobs and input sizes. A TaskList
 * makes a task anew at each request, so callers get a copy of their own that they may move from.
 */
#include "contourflip/Tasks.h"

#include <memory>

#include "contourflip/Escaped.h"
#include "files/FileSystem.h"

namespace {

const char* const StandardInputName = "<stdin>";
const char* const StandardOutputName = "<stdout>";

}  // namespace

TaskList Listed(std::vector<Task> tasks) {
  // Copies of the list's function share this one vector instead of copying the tasks.
  auto held = std::make_shared<const std::vector<Task>>(std::move(tasks));
  return {held->size(), [held](std::size_t order) { return (*held)[order]; }};
}

std::optional<conversion::Job> JobOf(const TaskList& tasks, std::size_t order) {
  // Without JobAt the whole task is built for the sake of its job.
  if (tasks.JobAt) return tasks.JobAt(order);
  Task task = tasks.At(order);
  if (!task.Problem.empty()) return std::nullopt;
  return std::move(task.Job);
}

conversion::Place PlaceOf(std::string_view argument) {
  return argument == "-" ? conversion::Place::StandardStream() : conversion::Place::File(std::string(argument));
}

std::string NameOf(std::string_view argument, bool input) {
  if (argument == "-") return input ? StandardInputName : StandardOutputName;
  return Escaped(argument);
}

Task TaskOf(std::string_view input, std::string_view output, const Format* format) {
  return {{PlaceOf(input), PlaceOf(output)}, NameOf(input, true), NameOf(output, false), format, {}};
}

std::uint64_t InputBytes(const TaskList& tasks) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < tasks.Count; ++i) {
    const std::optional<conversion::Job> job = JobOf(tasks, i);
    if (!job) continue;
    // One input of unknown size makes the whole sum unknown: a file of 3000 bytes and standard
    // input give 0, not 3000.
    if (job->Input.Standard) return 0;
    const files::Status status = files::StatusOf(job->Input.Path);
    if (status.Type != files::FileType::Regular) return 0;
    total += status.Size;
  }
  return total;
}
