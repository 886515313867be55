/*
 * Finished marks tasks in Done and moves Through past the unbroken run of them; one thread at a
 * time then tells from Told up to it. Hold must come first for a task, since telling it takes its
 * TaskEnd.
 */
#include "contourflip/OrderedReporter.h"

TaskEnd& OrderedReporter::Hold(std::size_t order) {
  Ends[order] = std::make_unique<TaskEnd>();
  return *Ends[order];
}

void OrderedReporter::Finished(std::span<const std::size_t> orders) {
  std::unique_lock lock(Lock);
  for (std::size_t order : orders) Done[order] = true;
  while (Through < Done.size() && Done[Through]) ++Through;
  // The telling thread compares Told with Through again under the lock before it leaves, so tasks
  // marked here are not missed.
  if (SomeoneTells) return;
  SomeoneTells = true;
  while (!Thrown && Told < Through) {
    const std::size_t until = Through;
    lock.unlock();
    std::exception_ptr caught;
    try {
      for (; Told < until; ++Told) {
        const std::unique_ptr<TaskEnd> end = std::move(Ends[Told]);
        if (end->Thrown) std::rethrow_exception(end->Thrown);
        Teller(Told, *end);
      }
    } catch (...) {
      caught = std::current_exception();
    }
    lock.lock();
    if (caught) {
      Thrown = caught;
      IsStopped = true;
    }
  }
  SomeoneTells = false;
}

void OrderedReporter::Stop(std::exception_ptr thrown) {
  std::lock_guard lock(Lock);
  if (!Thrown) Thrown = std::move(thrown);
  IsStopped = true;
}

void OrderedReporter::RethrowIfStopped() {
  if (Thrown) std::rethrow_exception(Thrown);
}
