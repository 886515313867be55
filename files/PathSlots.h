// Paths that a signal or console handler reads while other threads add and
// drop them: fixed slots, so that the handler neither allocates nor locks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace files {

template <class Char, std::size_t Capacity>
class PathSlots {
public:
  // More than the most workers a run may have, each with one file in flight.
  static constexpr int Count = 2048;

  // The slot that now holds the path, or -1 when the path is too long or
  // every slot is taken.
  int Add(std::basic_string_view<Char> path) noexcept {
    if (path.size() >= Capacity) return -1;
    for (int i = 0; i < Count; ++i) {
      int expected = Free;
      if (States[i].compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
        std::copy_n(path.data(), path.size(), Paths[i]);
        Paths[i][path.size()] = Char();
        States[i].store(Live, std::memory_order_release);
        return i;
      }
    }
    return -1;
  }

  void Drop(int slot) noexcept {
    if (slot >= 0) States[slot].store(Free, std::memory_order_release);
  }

  // Calls remove(path) for every path held; safe in a handler when remove is.
  template <class Remove>
  void ForEach(Remove remove) noexcept {
    for (int i = 0; i < Count; ++i)
      if (States[i].load(std::memory_order_acquire) == Live) remove(Paths[i]);
  }

private:
  // A slot is Free, being Filled by its owner, or Live with its path readable.
  enum State : int { Free, Filling, Live };
  // States apart from the paths, so that only the pages of paths in use are
  // ever touched.
  std::atomic<int> States[Count]{};
  Char Paths[Count][Capacity];
};

}  // namespace files
