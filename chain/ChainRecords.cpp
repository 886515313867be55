#include "chain/ChainRecords.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "chain/ChainText.h"
#include "shell/InBuffer.h"
#include "shell/TokenValues.h"

namespace chain {

namespace {

constexpr std::int16_t Terminal = -1;

// " c" of a code, which is 0 to 7.
constexpr std::size_t CodeText = 2;
// Codes formatted into the output buffer per reservation.
constexpr std::size_t CodesPerBlock = TOutputFile::BufferSize / 2 / CodeText;

inline char* PutCode(char* text, std::int16_t code) noexcept {
  text[0] = ' ';
  text[1] = static_cast<char>('0' + code);
  return text + 2;
}

// Turning is v ^ 4 (0<->4, 1<->5, 2<->6, 3<->7): no branch on the code
// itself, which no predictor could learn.
inline char* PutTurnedCode(char* text, std::int16_t code) noexcept {
  text[0] = ' ';
  text[1] = static_cast<char>('0' + (code ^ 4));
  return text + 2;
}

}  // namespace

TConvertResult ReadHead(TTokenReader& reader, Record& record, bool& ended) {
  record.Name.clear();
  record.StartRead = 0;
  record.Length = 0;
  ended = false;
  if (!reader.NextToken()) {
    if (reader.Failed()) return crStartDataMissing;
    ended = true;
    return crDone;
  }
  reader.MarkRecord();
  record.Name.assign(reader.Token());

  // Size and starting point: copied, never interpreted.
  for (std::string& value : record.Start) {
    if (!reader.NextToken()) return crStartDataMissing;
    value.assign(reader.Token());
    ++record.StartRead;
  }
  return crDone;
}

RecordTooLarge::RecordTooLarge()
    : std::runtime_error("record too large to hold: more than " + std::to_string(MaxHeldBytes >> 20) +
                         " MB of chain codes (" + std::to_string(MaxHeldCodes) + " codes)") {}

namespace {

// The room first made for a chain: most chains hold fewer codes.
constexpr std::size_t FirstRoom = 1024;

}  // namespace

TConvertResult ReadChain(TTokenReader& reader, Record& record, std::size_t maxCodes) {
  // The count in a local: the record's own could alias what the loop reads.
  std::size_t count = 0;
  std::int16_t* codes = record.Codes.data();
  std::size_t room = record.Codes.size();
  // One comparison a code: where the room ends, or the limit, whichever comes first.
  std::size_t bound = std::min(room, maxCodes);
  for (;;) {
    if (!reader.NextToken()) {
      record.Length = count;
      return crTerminalMissing;
    }
    std::optional<std::int32_t> value = IntegerValue(reader.Token(), Terminal, 7);
    if (!value) {
      record.Length = count;
      reader.Reject("a chain code (0 to 7, or -1 after the last code)");
      return crInvalidCode;
    }
    auto code = static_cast<std::int16_t>(*value);
    if (code == Terminal) break;
    if (count == bound) {
      if (count == maxCodes) {
        record.Length = count;
        return crChainTooLong;
      }
      // Grown by doubling, up to what the limit or the memory lets a chain
      // hold: a record is held in no more than it needs.
      if (count == MaxHeldCodes) {
        record.Length = count;
        throw RecordTooLarge();
      }
      room = std::min({std::max(2 * room, FirstRoom), maxCodes, MaxHeldCodes});
      record.Codes.resize(room);
      codes = record.Codes.data();
      bound = std::min(room, maxCodes);
    }
    codes[count++] = code;
  }
  record.Length = count;
  return crDone;
}

void WriteCut(TOutputFile& output, const Record& record) noexcept {
  output.Write(record.Name);
  for (int i = 0; i < record.StartRead; ++i) {
    output.Put(' ');
    output.Write(record.Start[static_cast<std::size_t>(i)]);
  }
}

void WriteRecord(TOutputFile& output, const Record& record, bool reversed) noexcept {
  WriteCut(output, record);
  // A block of codes at a time straight into the output buffer, so that a
  // code costs no bounds check of its own.
  const std::size_t length = record.Length;
  std::size_t done = 0;
  while (done != length) {
    std::size_t count = std::min(length - done, CodesPerBlock);
    char* const begin = output.Reserve(count * CodeText);
    char* text = begin;
    if (reversed) {
      const std::int16_t* code = record.Codes.data() + (length - done);
      for (std::size_t i = 0; i < count; ++i) text = PutTurnedCode(text, *--code);
    } else {
      const std::int16_t* code = record.Codes.data() + done;
      for (std::size_t i = 0; i < count; ++i) text = PutCode(text, *code++);
    }
    output.Commit(static_cast<std::size_t>(text - begin));
    done += count;
  }
  output.Write(" -1");
  output.EndLine();
}

namespace {

// The rest of a record by its text alone, where the text ahead holds its chain
// as the routine writes chains: " c" for each code 0 to 7, then " -1" and
// white space. Writes the record reversed and moves the reader past its
// terminal; reads and writes nothing otherwise.
bool ReverseChainText(TTokenReader& reader, TOutputFile& output, const Record& record, std::size_t maxCodes) {
  using namespace token_bytes;
  // A chain is taken here only once the reader's buffer holds it whole, so
  // that the output's buffer takes it in one piece whatever the limit.
  static_assert(TTokenReader::BufferSize <= TOutputFile::BufferSize);
  // The longest chain, and the terminal's "-1" and the two bytes after it.
  const std::size_t longestPairs = 2 * maxCodes + 1;
  constexpr std::size_t TerminalReach = 4;
#if defined(CONTOURFLIP_AVX2)
  const bool avx2 = reader.Avx2();
#endif
  std::size_t from = 0;
  for (;;) {
    std::string_view ahead = reader.Ahead();
    if (ahead.empty()) return false;
    const char* text = ahead.data();
    // The sentinel after the buffered bytes stops the scan.
#if defined(CONTOURFLIP_AVX2)
    std::size_t end = avx2 ? chain_text::PairsEndAvx2(text, from) : chain_text::PairsEnd(text, from);
#else
    std::size_t end = chain_text::PairsEnd(text, from);
#endif
    if (end > longestPairs) return false;
    if (end + TerminalReach > ahead.size()) {
      // The chain goes on past the bytes read so far.
      if (!reader.ReadAhead()) return false;
      from = end;
      continue;
    }
    // The terminal stands where a code would: at an odd offset, after a space.
    const char* terminal = text + end;
    if ((end & 1) == 0 || terminal[0] != '-' || terminal[1] != '1') return false;
    if (KindOf(terminal[2]) != bkSpace && !(terminal[2] == '\r' && KindOf(terminal[3]) == bkSpace)) return false;

    WriteCut(output, record);
    const std::size_t length = end - 1;  // "c c ... c ", the space before the terminal included
    char* out = output.Reserve(length + 5);
#if defined(CONTOURFLIP_AVX2)
    if (avx2)
      chain_text::ReverseTurnedAvx2(text + 1, length, out);
    else
#endif
      chain_text::ReverseTurned(text + 1, length, out);
    std::memcpy(out + length, " -1\r\n", 5);
    output.Commit(length + 5);
    reader.NoLineEndsBefore(terminal);
    reader.Take(terminal, terminal + 2);
    return true;
  }
}

// Whole records as the routine writes them (see chain_text::ScanLine) are
// taken where they stand in the reader's buffer: each reversed there when
// every record is, or as the transform decides from its codes, read from
// their digits; written from there where there is an output. Runs until a
// record is not such a one or the input ends.
void ConvertInBuffer(TTokenReader& reader, TOutputFile* output, Transform& transform, bool reverseEvery,
                     std::vector<std::int16_t>& codes, std::size_t maxCodes) {
  const bool avx2 = reader.Avx2();
  in_buffer::ConvertWhereTheyStand(reader, output, [&](const char* name) {
    in_buffer::TRecord record;
    const chain_text::TLineScan scan = chain_text::ScanLine(name, maxCodes, avx2);
    if (scan.Terminal == nullptr) {
      record.Needed = scan.Needed;
      return record;
    }
    // "c c ... c " after the first space holds the codes, as " c ... c" from it.
    const auto pairs = static_cast<std::size_t>(scan.Terminal - 1 - scan.Pairs);
    bool reverse = true;
    if (!reverseEvery) {
      const std::size_t count = pairs / 2;
      if (codes.size() < count) codes.resize(count);
      for (std::size_t i = 0; i < count; ++i) codes[i] = static_cast<std::int16_t>(scan.Pairs[2 * i + 1] - '0');
      const auto nameLength = static_cast<std::size_t>(std::find(name, scan.Pairs, ' ') - name);
      reverse = transform.Reverse(std::string_view(name, nameLength), {codes.data(), count});
    }
    if (output != nullptr && reverse) chain_text::ReversePairs(reader.Changeable(scan.Pairs), pairs, avx2);
    // One line end, after the terminal.
    record.LastToken = scan.Terminal;
    record.LastTokenEnd = scan.Terminal + 2;
    record.LineEnds = 1;
    record.End = scan.Terminal + 4;
    return record;
  });
}

}  // namespace

TConvertResult ConvertRecords(TTokenReader& reader, TOutputFile* output, Transform& transform, std::size_t maxCodes) {
  Record record;
  const bool reverseEvery = transform.Begin() == Transform::Pass::Reverse;
  const bool inPlace = reader.FastPaths();
  const bool fast = reverseEvery && output != nullptr && inPlace;
  std::vector<std::int16_t> codes;  // a record's codes, read from its text where it stands
  for (;;) {
    // Nothing more can reach a failed output: reading on would be for nothing.
    if (output != nullptr && output->Failed()) return crDone;
    if (inPlace) {
      ConvertInBuffer(reader, output, transform, reverseEvery, codes, maxCodes);
      if (output != nullptr && output->Failed()) return crDone;
    }
    bool ended = false;
    TConvertResult result = ReadHead(reader, record, ended);
    if (ended) return crDone;
    if (result == crDone && fast && ReverseChainText(reader, *output, record, maxCodes)) {
      reader.EndRecord();
      continue;
    }
    if (result == crDone) result = ReadChain(reader, record, maxCodes);
    if (result != crDone) {
      if (output != nullptr) WriteCut(*output, record);
      return result;
    }
    bool reverse = reverseEvery || transform.Reverse(record.Name, record.Chain());
    if (output != nullptr) WriteRecord(*output, record, reverse);
    reader.EndRecord();
  }
}

}  // namespace chain
