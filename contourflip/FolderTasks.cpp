#include "contourflip/FolderTasks.h"

#include <memory>

#include "contourflip/Escaped.h"
#include "files/FileSystem.h"

TaskList FolderTasks(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced) {
  // Held from before the outputs are checked to the end of the run, so that
  // the folder moved or replaced by a link meanwhile cannot send them
  // elsewhere. One that cannot be opened fails each output by its path.
  int error = 0;
  std::shared_ptr<const files::Folder> held =
      std::make_shared<const files::Folder>(files::Folder::Open(folder, error));
  if (!held->IsOpen()) held.reset();
  return {inputs.size(), [inputs, folder, forced, held](std::size_t order) {
            const std::string_view input = inputs[order];
            Task task;
            task.InputName = NameOf(input, true);
            std::string name = conversion::FileName(std::string(input));
            std::string output = files::Joined(folder, name);
            task.OutputName = Escaped(output);
            task.Job = {PlaceOf(input), held != nullptr ? conversion::Place::InFolder(held, name)
                                                        : conversion::Place::File(std::move(output))};
            std::string unknown;
            task.InputFormat = FormatFor(name, task.InputName, forced, unknown);
            if (input == "-") {
              task.Problem = "standard input cannot be converted into a folder";
            } else if (task.InputFormat == nullptr) {
              task.Problem = std::move(unknown);
            } else if (name.empty() || name == "." || name == "..") {
              task.Problem = task.InputName + ": not a file name";
            }
            return task;
          }};
}
