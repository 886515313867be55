// The fast paths against their exact twins. Every pass over the same text,
// delivered in pieces of some size, must give the same result, bytes, line,
// record and decisions with the fast paths (the baseline ones, and the
// widest the processor has) as with none; and the SSE2 and AVX2 scans must
// give what their byte-by-byte twins give.
//
// The first byte chooses the pieces and whether the rest is taken as text or
// as a recipe for nef rows and chc chains in the routines' own layout, with
// near misses: zeros, exponents at the edges, line ends of every kind, bytes
// changed here and there, chains at the length limit. Half the recipes keep
// CR LF line ends throughout, so that whole records are converted where they
// stand, and the near misses fall inside them.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chain/ChainOrientation.h"
#include "chain/ChainText.h"
#include "efd/CoefficientText.h"
#include "tests/support/EfdFates.h"
#include "efd/EfdOrientation.h"
#include "fuzz/FuzzCheck.h"
#include "chain/ReverseChainFile.h"
#include "efd/ReverseEfdFile.h"

namespace {

class TBytes {
public:
  TBytes(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
  bool Empty() const { return Position >= Size; }
  unsigned Next() { return Position < Size ? Data[Position++] : 0; }
  unsigned Below(unsigned bound) { return Next() % bound; }

private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Position = 0;
};

// Enough for a chain at the length limit and some records around it.
constexpr std::size_t MaxRecipe = 48 * 1024;

const char* const LineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", " ", "\r\r\n", "\t\n", "\r\n "};
const char Alphabet[] = " -+09.e\r\n\t\x1A" "x1,D";

void Mutate(std::string& text, std::size_t from, TBytes& bytes) {
  if (bytes.Below(12) != 0 || text.size() <= from) return;
  std::size_t at = from + bytes.Next() % (text.size() - from);
  text[at] = Alphabet[bytes.Below(sizeof Alphabet - 1)];
}

// A plain one mostly, when plain; otherwise near misses half the time.
std::string Coefficient(TBytes& bytes, bool plain) {
  char field[64];
  switch (plain && bytes.Below(8) != 0 ? 9 : bytes.Below(10)) {
  case 0:
    return bytes.Below(2) != 0 ? "0.0000000e+00" : "-0.0000000e+00";
  case 1: {  // the edges of the two-digit exponents
    static const double Edges[] = {1e-99, 9.9999999e-99, 9.99999994e99, 9.99999996e99, 1e100, 1e-100, 2e-308, 5e-324};
    std::snprintf(field, sizeof field, "%.7e", (bytes.Below(2) != 0 ? -1 : 1) * Edges[bytes.Below(8)]);
    return field;
  }
  case 2: {  // any bits: subnormals, infinities, not-a-numbers
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | bytes.Next();
    double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value)) return std::signbit(value) ? "-INF" : "+NAN";
    std::snprintf(field, sizeof field, "%.7e", value);
    return field;
  }
  case 3: {  // texts near the written form
    static const char* const Near[] = {"1.0000000e-00", "0.0000000e+05", "0.1234567e+00", "1.00000000e+00",
                                       "1e5",           "-0",            "+1.0000000e+00", "1.0000000E+00",
                                       "1.0000000e+0",  "-INF",          "1.0000000e+100", "9.9999999e+99"};
    return Near[bytes.Below(12)];
  }
  default: {
    double significand = 1.0 + (bytes.Next() << 16 | bytes.Next() << 8 | bytes.Next()) / 16777216.0;
    double value = std::ldexp(significand, static_cast<int>(bytes.Below(120)) - 100);
    std::snprintf(field, sizeof field, "%.7e", bytes.Below(2) != 0 ? -value : value);
    return field;
  }
  }
}

// nef text: a harmonics line, then records whose rows are mostly "%15.7e"
// four times.
std::string NefRecipe(TBytes& bytes) {
  const bool written = bytes.Below(2) != 0;
  auto lineEnd = [&] { return written && bytes.Below(64) != 0 ? "\r\n" : LineEnds[bytes.Below(8)]; };
  unsigned harmonics = 1 + bytes.Below(4);
  std::string text = "#HARMO " + std::to_string(harmonics) + lineEnd();
  for (int record = 0; !bytes.Empty() && text.size() < MaxRecipe; ++record) {
    text += 'r';
    text += std::to_string(record);
    for (unsigned h = 0; h < harmonics; ++h) {
      text += lineEnd();
      std::size_t row = text.size();
      for (int i = 0; i < 4; ++i) {
        std::string value = Coefficient(bytes, written);
        if (value.size() < 15) text.append(15 - value.size(), ' ');
        text += value;
      }
      Mutate(text, row, bytes);
    }
    text += lineEnd();
  }
  return text;
}

// chc text: records of a name, four values and a chain of mostly single
// digits, some at the length limit.
std::string ChcRecipe(TBytes& bytes) {
  const bool written = bytes.Below(2) != 0;
  static const char* const Starts[] = {"0", "12", "+07", "x"};
  static const char* const OddCodes[] = {"8", "9", "10", "-3", "007", "65535", "-1x", "4\r"};
  static const char* const Terminals[] = {" -1", " -1", " -1", " 65535", " -01", "", " -1\x1A"};
  std::string text;
  for (int record = 0; !bytes.Empty() && text.size() < MaxRecipe; ++record) {
    text += 'c';
    text += std::to_string(record);
    for (int i = 0; i < 4; ++i) text += std::string(" ") + Starts[bytes.Below(4)];
    std::size_t codes = bytes.Next();
    if (bytes.Below(16) == 0) codes = 9990 + bytes.Below(20);
    unsigned seed = bytes.Next();
    std::size_t chain = text.size();
    for (std::size_t i = 0; i < codes; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += ' ';
      text += static_cast<char>('0' + (seed >> 16) % 8);
    }
    if (bytes.Below(written ? 32 : 4) == 0) {
      std::string odd = bytes.Below(2) != 0 ? "\n" : std::string(" ") + OddCodes[bytes.Below(8)];
      text.insert(chain + 2 * bytes.Below(static_cast<unsigned>(codes) + 1), odd);
    }
    Mutate(text, chain, bytes);
    text += Terminals[written && bytes.Below(16) != 0 ? 0 : bytes.Below(7)];
    text += written && bytes.Below(64) != 0 ? "\r\n" : LineEnds[bytes.Below(8)];
  }
  return text;
}

// ---- The passes, with the fast paths on and off

struct TRun {
  TPassResult Pass;
  std::string Decisions;
  bool operator==(const TRun&) const = default;
};

// Notes each record's area, bit for bit, and reverses none.
class TEfdNotes final : public efd::Transform {
public:
  explicit TEfdNotes(std::string& notes) : Notes(notes) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, const efd::Area& area) override {
    Notes.append(name);
    Notes += ':' + std::to_string(std::bit_cast<std::uint64_t>(area.Sum)) + ' ' + std::to_string(area.Twos) + '\n';
    return false;
  }

private:
  std::string& Notes;
};

std::string TallyText(const orientation::Tally& tally) {
  return std::to_string(tally.Reversed) + " " + std::to_string(tally.Kept) + " " + std::to_string(tally.Degenerate) +
         " " + std::to_string(tally.Invalid);
}

// A pass that turns every record one way, its tally noted.
using TOrientRecords = TConvertResult (*)(TTokenReader&, TOutputFile*, const orientation::Judge&);
TConvertResult OneWay(TOrientRecords orient, orientation::Way way, TTokenReader& reader, TOutputFile& output,
                      std::string& decisions) {
  orientation::Tally tally;
  const TConvertResult result = orient(reader, &output, orientation::Towards(way, tally));
  decisions = TallyText(tally);
  return result;
}

template <std::size_t Limit>
TConvertResult OrientChains(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge) {
  return chain::OrientRecords(reader, output, judge, Limit);
}

// The chain passes run at the windows' limit and at others: one that most
// recipes' chains cross, and none, which the chains near 9999 pass.
constexpr std::size_t LowCodeLimit = 200;

enum class TPassKind {
  ReverseEfd,
  OneWayEfd,
  ReadEfd,
  PlaceEfd,
  ReverseChain,
  OneWayChain,
  ReverseChainLow,
  ReverseChainUnlimited,
  OneWayChainUnlimited
};

TRun Run(TPassKind pass, std::string_view text, std::size_t piece, TTokenReader::Paths paths) {
  TRun run;
  run.Pass = RunPass(
      [&](TTokenReader& reader, TOutputFile& output) {
        switch (pass) {
        case TPassKind::ReverseEfd:
          return ReverseEfdFile(reader, output);
        case TPassKind::OneWayEfd:
          return OneWay(efd::OrientRecords, orientation::Way::CounterClockwise, reader, output, run.Decisions);
        case TPassKind::ReadEfd: {
          TEfdNotes notes(run.Decisions);
          return efd::ConvertRecords(reader, nullptr, notes);
        }
        case TPassKind::PlaceEfd: {
          TEfdFates fates;
          return efd::ConvertRecords(reader, &output, fates);
        }
        case TPassKind::ReverseChain:
          return ReverseChainFile(reader, output);
        case TPassKind::OneWayChain:
          return OneWay(OrientChains<chain::MaxCodes>, orientation::Way::Clockwise, reader, output, run.Decisions);
        case TPassKind::ReverseChainLow:
          return chain::ReverseRecords(reader, output, LowCodeLimit);
        case TPassKind::ReverseChainUnlimited:
          return chain::ReverseRecords(reader, output, chain::NoCodeLimit);
        case TPassKind::OneWayChainUnlimited:
          return OneWay(OrientChains<chain::NoCodeLimit>, orientation::Way::Clockwise, reader, output,
                        run.Decisions);
        }
        return crDone;
      },
      text, piece, paths);
  return run;
}

void CheckPasses(std::string_view text, std::size_t piece) {
  for (TPassKind pass : {TPassKind::ReverseEfd, TPassKind::OneWayEfd, TPassKind::ReadEfd, TPassKind::PlaceEfd,
                         TPassKind::ReverseChain, TPassKind::OneWayChain, TPassKind::ReverseChainLow,
                         TPassKind::ReverseChainUnlimited, TPassKind::OneWayChainUnlimited}) {
    using Paths = TTokenReader::Paths;
    TRun exact = Run(pass, text, piece, Paths::Exact);
    FUZZ_CHECK(Run(pass, text, piece, Paths::Baseline) == exact);
    if (ProcessorHasAvx2()) FUZZ_CHECK(Run(pass, text, piece, Paths::Widest) == exact);
  }
}

// ---- The SSE2 and AVX2 scans against their byte-by-byte twins

void CheckScans(std::string_view text) {
  const bool avx2 = ProcessorHasAvx2();
  // Room for the widest load past any offset, as the reader's slack gives.
  std::string padded(text);
  padded.append(TTokenReader::Slack, '\0');
  const char* base = padded.data();
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool row = efd::row_text::IsRowPortable(base + at);
    FUZZ_CHECK(efd::row_text::IsRow(base + at) == row);
#if defined(CONTOURFLIP_AVX2)
    if (avx2) FUZZ_CHECK(efd::row_text::IsRowAvx2(base + at) == row);
#endif
    // A scan runs to the end of its chain: from every offset of a long one
    // would take too long.
    if (at > 1024 && at % 61 != 0) continue;
    std::size_t end = chain::chain_text::PairsEndPortable(base, at);
    FUZZ_CHECK(chain::chain_text::PairsEnd(base, at) == end);
#if defined(CONTOURFLIP_AVX2)
    if (avx2) FUZZ_CHECK(chain::chain_text::PairsEndAvx2(base, at) == end);
#endif
    // The pairs from an odd offset, up to a space: "c c ... c ".
    if ((at & 1) != 0 && end > at && end <= text.size() + 1) {
      std::size_t length = (end - at) & ~std::size_t{1};
      std::string turned(length, '?');
      std::string twin(length, '?');
      chain::chain_text::ReverseTurned(base + at, length, turned.data());
      chain::chain_text::ReverseTurnedPortable(base + at, length, twin.data());
      FUZZ_CHECK(turned == twin);
#if defined(CONTOURFLIP_AVX2)
      if (avx2) {
        chain::chain_text::ReverseTurnedAvx2(base + at, length, turned.data());
        FUZZ_CHECK(turned == twin);
      }
#endif
      // The same pairs from the space before them, where they stand.
      for (bool wide : {false, avx2}) {
        std::string pairs(base + at - 1, length);
        std::string portable = pairs;
        chain::chain_text::ReversePairs(pairs.data(), length, wide);
        chain::chain_text::ReversePairsPortable(portable.data(), length);
        FUZZ_CHECK(pairs == portable);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::size_t Pieces[] = {1 << 20, 1 << 20, 1, 3, 61, 64, 100, 4093};
  const unsigned control = data[0];
  const std::size_t piece = Pieces[control & 7];
  TBytes bytes(data + 1, size - 1);
  std::string text;
  switch (control >> 6) {
  case 0:
  case 1:
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    break;
  case 2:
    text = NefRecipe(bytes);
    break;
  default:
    text = ChcRecipe(bytes);
    break;
  }
  // Byte by byte, a long text would take too long.
  if (piece < 64 && text.size() > 8192) text.resize(8192);
  CheckPasses(text, piece);
  CheckScans(text);
  return 0;
}
