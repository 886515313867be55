#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Where the output file's bytes go: the run's output, or memory in the tests
// and fuzzers.
class TOutputSink {
public:
  virtual ~TOutputSink() = default;
  // Writes all of data; false when that failed.
  virtual bool Write(const char* data, std::size_t size) noexcept = 0;
  // The system's error number of the last failed write, 0 if none.
  virtual int Error() const noexcept { return 0; }
};

class TStringSink final : public TOutputSink {
public:
  bool Write(const char* data, std::size_t size) noexcept override;
  std::string Text;
};

// The output file as the reversal routines see it: a buffered text writer whose
// lines end in CR LF on every platform. After a failed write it drops
// everything and remembers the failure for the run to report.
class TOutputFile {
public:
  static constexpr std::size_t BufferSize = 1 << 18;

  explicit TOutputFile(TOutputSink& sink);
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();

  void Write(std::string_view text) noexcept;
  // The same for bytes that stay where they are until it returns: many of
  // them go to the sink from there, after what is buffered, instead of being
  // copied into the buffer first.
  void WriteFrom(const char* data, std::size_t size) noexcept;
  void Put(char c) noexcept {
    if (Used == BufferSize) Drain();
    Buffer[Used++] = c;
  }
  void EndLine() noexcept {
    if (BufferSize - Used < 2) Drain();
    Buffer[Used] = '\r';
    Buffer[Used + 1] = '\n';
    Used += 2;
  }

  // Room for at least size bytes (size <= BufferSize), to format into; then
  // Commit the bytes actually used.
  char* Reserve(std::size_t size) noexcept {
    if (BufferSize - Used < size) Drain();
    return Buffer.get() + Used;
  }
  void Commit(std::size_t size) noexcept { Used += size; }

  // Hands everything buffered to the sink. False once any write has failed.
  bool Flush() noexcept;
  bool Failed() const noexcept { return HasFailed; }
  int Error() const noexcept { return Sink.Error(); }

private:
  void Drain() noexcept;

  // Fewer bytes than this are copied: a write of its own would cost more.
  static constexpr std::size_t DirectWrite = 1 << 15;

  TOutputSink& Sink;
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
  bool HasFailed = false;
};
