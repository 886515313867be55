#include "contourflip/WorkerPool.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

unsigned DefaultWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

void OnWorkers(unsigned workers, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < workers) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those that started share the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}
