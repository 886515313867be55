#pragma once

// The ends of a batch's tasks, which finish in any order on any worker,
// told in the order of the tasks. Whoever finishes a task while nobody
// tells tells every finished one in order, outside the lock, so that a
// standard error that blocks holds up that worker alone.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "shell/ConversionRun.h"

// What a task came to, held from when it is known until it is told: a
// batch holds the tasks that run and those that wait to be told, not all.
struct TaskEnd {
  std::string Problem;  // told in the task's place instead of running it
  conversion::Outcome Outcome;
  std::exception_ptr Thrown;  // told by rethrowing it
};

class OrderedReporter {
public:
  using Tell = std::function<void(std::size_t order, TaskEnd& end)>;
  OrderedReporter(std::size_t count, Tell tell) : Ends(count), Teller(std::move(tell)), Done(count, false) {}

  // Where the end of a task just taken is held until it is told.
  TaskEnd& Hold(std::size_t order);
  TaskEnd& At(std::size_t order) { return *Ends[order]; }
  // These tasks have ended: every ended task whose predecessors have all
  // ended is told, unless another thread is telling.
  void Finished(std::span<const std::size_t> orders);
  // Ends the run with what was thrown (by a telling, or where no task's end
  // could be held): nothing more is told, and no task should be started.
  void Stop(std::exception_ptr thrown);
  bool Stopped() const noexcept { return IsStopped; }
  // On the thread that started the run, once the workers are done.
  void RethrowIfStopped();

private:
  std::vector<std::unique_ptr<TaskEnd>> Ends;
  Tell Teller;
  std::mutex Lock;
  std::vector<bool> Done;     // under the lock
  std::size_t Through = 0;    // under the lock: the tasks before it are all done
  std::size_t Told = 0;       // touched by the thread telling only
  bool SomeoneTells = false;  // under the lock
  std::exception_ptr Thrown;  // under the lock
  std::atomic<bool> IsStopped{false};
};
