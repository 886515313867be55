// Micro-benchmarks of the conversion's hot pieces: splitting text into
// tokens, the real value of a token, formatting a coefficient row, and
// whole nef and chc texts on the fast paths and on the exact ones.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "efd/CoefficientRow.h"
#include "chain/ReverseChainFile.h"
#include "efd/ReverseEfdFile.h"
#include "shell/TextInput.h"
#include "shell/TextOutput.h"
#include "shell/TokenReader.h"
#include "shell/TokenValues.h"

namespace {

// The caller's state is the whole generator: each call moves it on by a fixed constant and mixes a
// copy, so the same starting value gives the same data in every run.
std::uint64_t NextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double NextCoefficient(std::uint64_t& state) {
  // The top 53 bits, which a double holds exactly, are scaled by 2^-53 to [0, 1), then shifted and
  // shrunk to [-0.1, 0.1).
  return (static_cast<double>(NextRandom(state) >> 11) * 0x1.0p-53 - 0.5) * 0.2;
}

// Rows of coefficients as the converter writes them.
std::string NefText(int rows) {
  std::uint64_t state = 1;
  std::string text;
  char line[80];
  for (int i = 0; i < rows; ++i) {
    // Four 15-character fields and CR LF make 62 characters, so line holds a row and its
    // terminating null.
    int length = std::snprintf(line, sizeof line, "%15.7e%15.7e%15.7e%15.7e\r\n", NextCoefficient(state),
                               NextCoefficient(state), NextCoefficient(state), NextCoefficient(state));
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

// Records of 2000 codes each, one per line.
std::string ChcText(int records) {
  std::uint64_t state = 2;
  std::string text;
  for (int record = 0; record < records; ++record) {
    text += "sample 640 480 12 34";
    for (int i = 0; i < 2000; ++i) {
      text += ' ';
      // The remainder keeps each code within 0 to 7. With its head and terminal a record takes 20
      // + 4000 + 5 = 4025 bytes.
      text += static_cast<char>('0' + NextRandom(state) % 8);
    }
    text += " -1\r\n";
  }
  return text;
}

// The text is made before the timed loop. Every iteration needs a new input and reader, because a
// pass uses them up; 20,000 rows of four fields give 80,000 tokens a pass.
void TokenReading(benchmark::State& state) {
  std::string text = NefText(20000);
  std::int64_t tokens = 0;
  for (auto _ : state) {
    TMemoryInput input(text);
    TTokenReader reader(input);
    while (reader.NextToken()) {
      benchmark::DoNotOptimize(reader.Token().data());
      ++tokens;
    }
  }
  state.SetItemsProcessed(tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(TokenReading);

void RealValueOfToken(benchmark::State& state) {
  std::uint64_t random = 3;
  std::vector<std::string> tokens;
  char field[32];
  for (int i = 0; i < 4096; ++i) {
    std::snprintf(field, sizeof field, "%.7e", NextCoefficient(random));
    tokens.emplace_back(field);
  }
  for (auto _ : state) {
    for (const std::string& token : tokens) benchmark::DoNotOptimize(RealValue(token));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(RealValueOfToken);

void FormatRow(benchmark::State& state) {
  std::uint64_t random = 4;
  std::vector<double> values(4096);
  for (double& value : values) value = NextCoefficient(random);
  char row[CoefficientRowCapacity];
  for (auto _ : state) {
    // Steps by four over 4096 values, so the last view ends exactly at the vector's end; a count
    // that is not a multiple of four would read past it.
    for (std::size_t i = 0; i < values.size(); i += 4) {
      const double(&four)[4] = *reinterpret_cast<const double(*)[4]>(&values[i]);
      benchmark::DoNotOptimize(FormatCoefficientRow(four, row));
    }
  }
  // An item here is a row, 1024 to an iteration, not a single value.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size() / 4));
}
BENCHMARK(FormatRow);

// Whole files through memory, the routines without the disk: on their fast
// paths, and on the exact ones alone.
void Reverse(benchmark::State& state, TReverseProc reverse, const std::string& text, bool fast) {
  for (auto _ : state) {
    TMemoryInput input(text);
    TTokenReader reader(input);
    // Must come before the conversion starts: ConvertRecords asks for the fast paths once, at its
    // beginning.
    reader.SetFastPaths(fast);
    TStringSink sink;
    sink.Text.reserve(text.size() + text.size() / 8);
    TOutputFile output(sink);
    benchmark::DoNotOptimize(reverse(reader, output));
    // Empties the output's buffer inside the timed loop, so that the last bytes count too.
    output.Flush();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Built once, on the first call, and shared, so the fast and the exact benchmark convert the same
// bytes. Every record repeats the same 20 rows, as many as the header announces.
const std::string& EfdText() {
  static const std::string text = [] {
    std::string made = "#HARMO 20\r\n";
    std::string rows = NefText(20);
    for (int record = 0; record < 1000; ++record) made += "leaf\r\n" + rows;
    return made;
  }();
  return text;
}

const std::string& ChainText() {
  static const std::string text = ChcText(200);
  return text;
}

void ReverseEfd(benchmark::State& state) { Reverse(state, ReverseEfdFile, EfdText(), true); }
void ReverseEfdExact(benchmark::State& state) { Reverse(state, ReverseEfdFile, EfdText(), false); }
void ReverseChain(benchmark::State& state) { Reverse(state, ReverseChainFile, ChainText(), true); }
void ReverseChainExact(benchmark::State& state) { Reverse(state, ReverseChainFile, ChainText(), false); }
BENCHMARK(ReverseEfd);
BENCHMARK(ReverseEfdExact);
BENCHMARK(ReverseChain);
BENCHMARK(ReverseChainExact);

}  // namespace

BENCHMARK_MAIN();
