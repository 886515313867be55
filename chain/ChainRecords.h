#pragma once

// The chc format, read and written record by record, and the one loop that
// every pass over a chc file runs: the plain reversal, --to and --report
// differ only in the transform that decides what becomes of each record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ReverseProc.h"

namespace chain {

// The windows' limit: a chain holds at most this many codes, and one more is
// crChainTooLong. A pass may be given another (contourflip --max-codes).
inline constexpr std::size_t MaxCodes = 9999;

// However high the limit, a record is never held with more codes than fit
// in 64 MB; one more throws RecordTooLarge.
inline constexpr std::size_t MaxHeldBytes = std::size_t{64} << 20;
inline constexpr std::size_t MaxHeldCodes = MaxHeldBytes / sizeof(std::int16_t);
// The limit of a pass that lets memory alone bound a chain.
inline constexpr std::size_t NoCodeLimit = MaxHeldCodes + 1;

class RecordTooLarge : public std::runtime_error {
public:
  RecordTooLarge();
};

// One record as far as it was read.
struct Record {
  std::string Name;
  std::array<std::string, 4> Start;  // size and starting point, copied as read
  int StartRead = 0;
  std::size_t Length = 0;
  // Each 0 to 7: the reading lets no other through. Grows with the longest
  // chain read so far, never past the pass's limit or MaxHeldCodes.
  std::vector<std::int16_t> Codes;

  std::span<const std::int16_t> Chain() const noexcept { return {Codes.data(), Length}; }
};

// Reads a record's name and start values, marking it as the record being
// read. crDone with both, or with ended set when no record was left;
// otherwise crStartDataMissing, the record read so far.
TConvertResult ReadHead(TTokenReader& reader, Record& record, bool& ended);
// Reads the record's chain up to its terminal: crDone, or the format error
// that stopped it (crInvalidCode for a token that is no code, the reader
// saying which; crChainTooLong for a code past maxCodes) with the codes read
// so far. Throws RecordTooLarge for a code past MaxHeldCodes.
TConvertResult ReadChain(TTokenReader& reader, Record& record, std::size_t maxCodes);

// A whole record on one line: its codes last to first and each turned when
// reversed, else as read.
void WriteRecord(TOutputFile& output, const Record& record, bool reversed) noexcept;
// A record cut short: its name and the start values read, with no line end.
void WriteCut(TOutputFile& output, const Record& record) noexcept;

// What a pass does with each record.
class Transform {
public:
  enum class Pass {
    Reverse,  // every record reversed: its codes need not be looked at
    Decide,   // Reverse says, record by record
  };

  virtual ~Transform() = default;
  virtual Pass Begin() { return Pass::Decide; }
  virtual bool Reverse(std::string_view name, std::span<const std::int16_t> chain) = 0;
};

// The one loop over a chc file: records until the end of the input, a format
// error, or an output that has failed, each chain of at most maxCodes codes
// (MaxCodes, or up to NoCodeLimit). Without an output it reads only.
TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform, std::size_t maxCodes);

}  // namespace chain
