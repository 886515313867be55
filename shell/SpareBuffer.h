#pragma once

#include <cstddef>
#include <memory>

// A buffer of a fixed size that its thread keeps once its user is done with
// it, for the next reader or writer on the same thread: a worker that
// converts thousands of small files allocates (and the system maps and
// clears) its buffers once, not once per file.
template <std::size_t Size>
class TSpareBuffer {
public:
  static std::unique_ptr<char[]> Take() {
    std::unique_ptr<char[]>& spare = Spare();
    if (spare) return std::move(spare);
    return std::unique_ptr<char[]>(new char[Size]);
  }
  static void GiveBack(std::unique_ptr<char[]> buffer) noexcept {
    std::unique_ptr<char[]>& spare = Spare();
    if (!spare) spare = std::move(buffer);
  }

private:
  static std::unique_ptr<char[]>& Spare() noexcept {
    thread_local std::unique_ptr<char[]> spare;
    return spare;
  }
};
