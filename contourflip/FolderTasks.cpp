#include "contourflip/FolderTasks.h"

#include <memory>

#include "contourflip/Escaped.h"
#include "files/FileSystem.h"
#include "files/Paths.h"

namespace {

bool NamesNoFile(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// Where an input goes: into the folder held open, or to its path when the
// folder could not be opened.
conversion::Place OutputIn(const std::shared_ptr<const files::Folder>& held, std::string path, std::string name) {
  if (held == nullptr) return conversion::Place::File(std::move(path));
  return {std::move(path), false, held, std::move(name)};
}

}  // namespace

TaskList FolderTasks(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced) {
  // Held from before the outputs are checked to the end of the run, so that
  // the folder moved or replaced by a link meanwhile cannot send them
  // elsewhere. One that cannot be opened fails each output by its path.
  int error = 0;
  std::shared_ptr<const files::Folder> held =
      std::make_shared<const files::Folder>(files::Folder::Open(folder, error));
  if (!held->IsOpen()) held.reset();
  TaskList tasks;
  tasks.Count = inputs.size();
  tasks.At = [inputs, folder, forced, held](std::size_t order) {
    const std::string_view input = inputs[order];
    Task task;
    task.InputName = NameOf(input, true);
    std::string name = files::FileNameOf(std::string(input));
    // The folder is never empty here, so the held folder's path is its text.
    std::string output = files::Joined(folder, name);
    task.OutputName = Escaped(output);
    std::string unknown;
    task.InputFormat = FormatFor(name, task.InputName, forced, unknown);
    if (input == "-") {
      task.Problem = "standard input cannot be converted into a folder";
    } else if (task.InputFormat == nullptr) {
      task.Problem = std::move(unknown);
    } else if (NamesNoFile(name)) {
      task.Problem = task.InputName + ": not a file name";
    }
    task.Job = {PlaceOf(input), OutputIn(held, std::move(output), std::move(name))};
    return task;
  };
  // The same job without the names its messages need, nothing when the
  // task has a problem: the check of a run makes it for every file.
  tasks.JobAt = [inputs, folder, forced, held](std::size_t order) -> std::optional<conversion::Job> {
    const std::string_view input = inputs[order];
    std::string name = files::FileNameOf(std::string(input));
    if (input == "-" || FormatOf(name, forced) == nullptr || NamesNoFile(name)) return std::nullopt;
    std::string output = files::Joined(folder, name);
    return conversion::Job{PlaceOf(input), OutputIn(held, std::move(output), std::move(name))};
  };
  return tasks;
}
