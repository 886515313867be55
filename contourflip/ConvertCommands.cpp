/*
 * Reverses every record of one file, or of many into a folder, through the shared batch run, whose
 * failure count becomes the exit code.
 */
#include "contourflip/ConvertCommands.h"

#include "contourflip/Batch.h"
#include "contourflip/FolderTasks.h"
#include "contourflip/Messages.h"

namespace {

// Called only after a task's Problem is found empty; InputFormat must be set by then.
TReverseProc Reversal(std::size_t, const Task& task) { return task.InputFormat->Reverse; }

}  // namespace

int ConvertOne(std::string_view input, std::string_view output, const Format& format) {
  return ExitFor(RunOne(TaskOf(input, output, &format), {Reversal, {}}));
}

int ConvertIntoFolder(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced,
                      unsigned workers, conversion::Partial partial) {
  // Tasks refused before conversion, for a Problem or a conflict, count as failed too.
  std::size_t failed = RunTasks(FolderTasks(inputs, folder, forced), {Reversal, {}}, workers, partial);
  WriteSummary(inputs.size(), failed);
  return ExitFor(failed);
}
