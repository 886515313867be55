#pragma once

// The threads of a batch: each worker takes the next item not yet taken
// until none is left.
#include <atomic>
#include <cstddef>
#include <functional>

// One worker per core.
unsigned DefaultWorkers();

// The items 0 to count - 1, each handed to one worker, in order.
class WorkQueue {
public:
  explicit WorkQueue(std::size_t count) : Count(count) {}
  // The next item, or false when none is left.
  bool Take(std::size_t& item) noexcept { return (item = Next++) < Count; }
  // Nothing more is handed out.
  void Close() noexcept { Next = Count; }

private:
  std::size_t Count;
  std::atomic<std::size_t> Next{0};
};

// Runs work on up to workers threads, this one among them, and waits for
// all of them; fewer when the system starts fewer.
void OnWorkers(unsigned workers, const std::function<void()>& work);
