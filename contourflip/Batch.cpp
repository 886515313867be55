#include "contourflip/Batch.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "contourflip/Failures.h"
#include "files/FileSystem.h"
#include "contourflip/JobPlan.h"
#include "contourflip/Messages.h"
#include "contourflip/OrderedReporter.h"
#include "contourflip/ProgressLine.h"
#include "contourflip/WorkerPool.h"

namespace {

bool RoutineRan(const conversion::Outcome& outcome) {
  using conversion::Ending;
  return outcome.End != Ending::NoPath && outcome.End != Ending::SameFile &&
         outcome.End != Ending::InputNotOpened && outcome.End != Ending::OutputNotOpened;
}

ProgressLine::Setup ProgressOf(const TaskList& tasks) {
  return {ProgressLine::Wanted(), ProgressLine::Wanted() ? InputBytes(tasks) : 0, {}, {}};
}

// What the user is told of a task that ran; whether it failed. Messages go
// on a line of their own, never into the progress line.
bool Tell(ProgressLine& progress, const TaskHooks& hooks, std::size_t order, const Task& task,
          const conversion::Outcome& outcome) {
  const bool failed = !outcome.Succeeded();
  if (failed) progress.WriteAbove([&] { Complain(Failure(task, outcome)); });
  if (hooks.After && RoutineRan(outcome)) progress.WriteAbove([&] { hooks.After(order, task, outcome); });
  return failed;
}

// One worker of a batch: it runs the tasks it takes, and puts their outputs
// in place in groups, flushed together: one wait for the disk for a group,
// not one a file.
class Worker {
public:
  struct Shared {
    const TaskList& Tasks;
    const TaskHooks& Hooks;
    const std::vector<batch::JobCheck>& Checks;
    ProgressLine& Progress;
    conversion::Claims& Outputs;
    OrderedReporter& Reporter;
    std::mutex& Making;  // the routines are made one at a time
    std::size_t GroupSize;
    conversion::Partial AtFormatError;
  };
  explicit Worker(const Shared& shared) : Common(shared) {}

  void Work(WorkQueue& queue) {
    for (std::size_t i; !Common.Reporter.Stopped() && queue.Take(i);) {
      try {
        Take(i, Common.Reporter.Hold(i));
      } catch (...) {
        // No room even for the task's end: the run stops with it.
        Common.Reporter.Stop(std::current_exception());
      }
    }
    if (!Group.empty()) PutGroup();
  }

private:
  void Take(std::size_t i, TaskEnd& end) {
    try {
      Task task = Common.Tasks.At(i);
      const batch::JobCheck& check = Common.Checks[i];
      if (!task.Problem.empty()) {
        end.Problem = std::move(task.Problem);
      } else if (check.Found != batch::Conflict::None) {
        end.Problem = ConflictText(task, check, Common.Tasks.At(check.Other));
      } else {
        TReverseProc routine;
        {
          std::lock_guard lock(Common.Making);
          routine = Common.Hooks.Routine(i, task);
        }
        conversion::Converted converted =
            conversion::Convert(task.Job, routine, {Common.Progress.ForInput(), i, Common.AtFormatError});
        if (converted.Output != nullptr) {
          Group.reserve(Common.GroupSize);
          Held.reserve(Common.GroupSize);
          Group.push_back(std::move(converted));
          Held.push_back(i);
          if (Group.size() >= Common.GroupSize) PutGroup();
          return;
        }
        end.Outcome = std::move(converted.State);
      }
    } catch (...) {
      end.Thrown = std::current_exception();
    }
    Common.Reporter.Finished({&i, 1});
  }

  void PutGroup() {
    try {
      conversion::KeepAll(Group, &Common.Outputs);
      for (std::size_t k = 0; k < Group.size(); ++k) Common.Reporter.At(Held[k]).Outcome = std::move(Group[k].State);
    } catch (...) {
      for (std::size_t i : Held) Common.Reporter.At(i).Thrown = std::current_exception();
    }
    Group.clear();
    Common.Reporter.Finished(Held);
    Held.clear();
  }

  const Shared& Common;
  std::vector<std::size_t> Held;
  std::vector<conversion::Converted> Group;
};

}  // namespace

std::size_t RunOne(const Task& task, const TaskHooks& hooks, conversion::Partial partial) {
  if (!task.Problem.empty()) {
    Complain(task.Problem);
    return 1;
  }
  const batch::JobCheck check = batch::CheckJobs({&task.Job, 1}).front();
  if (check.Found != batch::Conflict::None) {
    Complain(ConflictText(task, check, task));
    return 1;
  }
  ProgressLine progress(ProgressOf(Listed({task})));
  const conversion::Outcome outcome =
      conversion::Run(task.Job, hooks.Routine(0, task), {progress.ForInput(), 0, partial});
  return Tell(progress, hooks, 0, task, outcome) ? 1 : 0;
}

std::size_t RunTasks(const TaskList& tasks, const TaskHooks& hooks, unsigned workers,
                     conversion::Partial partial) {
  if (tasks.Count == 1) return RunOne(tasks.At(0), hooks, partial);
  const std::size_t count = tasks.Count;
  // Every identity is settled before the first output is opened.
  const std::vector<batch::JobCheck> checks =
      batch::CheckJobs(count, [&](std::size_t i) { return JobOf(tasks, i); }, workers);
  ProgressLine progress(ProgressOf(tasks));
  // Only a job that kept its output is asked for.
  conversion::Claims outputs([&](std::size_t order) { return JobOf(tasks, order).value().Output.Path; });

  std::size_t failed = 0;  // touched by the thread telling only
  OrderedReporter reporter(count, [&](std::size_t i, TaskEnd& end) {
    if (!end.Problem.empty()) {
      progress.WriteAbove([&] { Complain(end.Problem); });
      ++failed;
      return;
    }
    conversion::Outcome& outcome = end.Outcome;
    // An output put in place whole and then taken by an earlier job's, which
    // the file system makes the same file, was not converted after all.
    if (std::string by; outcome.Succeeded() && outputs.Taken(i, by)) conversion::TellTaken(outcome, by);
    if (outcome.Succeeded() && !(hooks.After && RoutineRan(outcome))) return;
    if (Tell(progress, hooks, i, tasks.At(i), outcome)) ++failed;
  });

  const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(workers, count));
  std::mutex making;
  const Worker::Shared shared{tasks,    hooks,  checks, progress, outputs, reporter,
                              making, files::FlushedTogether(wanted), partial};
  WorkQueue queue(count);
  OnWorkers(wanted, [&] { Worker(shared).Work(queue); });
  reporter.RethrowIfStopped();
  return failed;
}
