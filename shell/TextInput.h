#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the token reader takes its bytes from: the run's input, or memory in
// the tests and fuzzers.
class TInputSource {
public:
  virtual ~TInputSource() = default;
  // Reads up to size bytes. Returns how many were read, 0 at the end of the
  // input, or -1 on a read error.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept = 0;
  // The system's error number of the last failed read, 0 if none.
  virtual int Error() const noexcept { return 0; }
};

class TMemoryInput final : public TInputSource {
public:
  // At most piece bytes a read, as a pipe may hand them out.
  explicit TMemoryInput(std::string_view text, std::size_t piece = SIZE_MAX) noexcept : Text(text), Piece(piece) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) noexcept override;

private:
  std::string_view Text;
  std::size_t Piece;
};
