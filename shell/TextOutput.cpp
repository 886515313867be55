/*
 * Collects small writes in a buffer recycled per thread and passes them to the sink in order,
 * latching the first failure.
 */
#include "shell/TextOutput.h"

#include <cstring>

#include "shell/SpareBuffer.h"

bool TStringSink::Write(const char* data, std::size_t size) noexcept {
  try {
    Text.append(data, size);
    return true;
  } catch (...) {
    return false;
  }
}

using TWriteBuffer = TSpareBuffer<TOutputFile::BufferSize>;

TOutputFile::TOutputFile(TOutputSink& sink) : Sink(sink), Buffer(TWriteBuffer::Take()) {}

TOutputFile::~TOutputFile() {
  // The result is dropped here: a caller who needs it calls Flush first.
  Flush();
  TWriteBuffer::GiveBack(std::move(Buffer));
}

void TOutputFile::Write(std::string_view text) noexcept {
  while (!text.empty()) {
    if (Used == BufferSize) Drain();
    std::size_t count = std::min(text.size(), BufferSize - Used);
    std::memcpy(Buffer.get() + Used, text.data(), count);
    Used += count;
    text.remove_prefix(count);
  }
}

void TOutputFile::WriteFrom(const char* data, std::size_t size) noexcept {
  if (size < DirectWrite) {
    Write(std::string_view(data, size));
    return;
  }
  // What is buffered goes first, or the sink would receive the bytes out of order.
  Drain();
  if (!HasFailed && !Sink.Write(data, size)) HasFailed = true;
}

void TOutputFile::Drain() noexcept {
  if (!HasFailed && Used != 0 && !Sink.Write(Buffer.get(), Used)) HasFailed = true;
  // Emptied even after a failure, so that writers find room and their loops end.
  Used = 0;
}

bool TOutputFile::Flush() noexcept {
  Drain();
  return !HasFailed;
}
