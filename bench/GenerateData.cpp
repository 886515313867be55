// Writes a large, realistic nef or chc file for the benchmarks. The same
// arguments give the same bytes on every machine: the generator has its own
// random numbers and formats with the C library in the C locale.
//
//   generate_data nef RECORDS OUTPUT    "#CONST", "#HARMO 20", RECORDS records
//   generate_data chc RECORDS OUTPUT    RECORDS records of 500 to 3000 codes
//   generate_data nef-files COUNT FOLDER  COUNT nef files of 5 to 20 KB each, one
//                                       specimen per file, as data sets come

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: tiny, fast and the same everywhere.
class TRandom {
public:
  explicit TRandom(std::uint64_t seed) : State(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }

private:
  std::uint64_t State;
};

constexpr int Harmonics = 20;

// Normalised descriptors as a shape program writes them: the first harmonic
// fixed by the normalisation, the others shrinking with their order, every
// value at 8 significant digits, rows in CR LF lines.
void WriteNef(std::FILE* out, long records, TRandom& random, long firstRecord = 1) {
  std::fputs("#CONST 1.0000000e+00 0.0000000e+00 0.0000000e+00 1.0000000e+00\r\n", out);
  std::fprintf(out, "#HARMO %d\r\n", Harmonics);
  for (long record = 0; record < records; ++record) {
    std::fprintf(out, "leaf_%06ld\r\n", firstRecord + record);
    for (int harmonic = 1; harmonic <= Harmonics; ++harmonic) {
      double row[4];
      if (harmonic == 1) {
        row[0] = 1.0;
        row[1] = (random.Unit() - 0.5) * 1e-17;
        row[2] = (random.Unit() - 0.5) * 1e-17;
        row[3] = (random.Unit() - 0.5) * 1.6;
      } else {
        double scale = 0.4 / (static_cast<double>(harmonic) * harmonic);
        for (double& value : row) value = (random.Unit() - 0.5) * 2.0 * scale;
      }
      std::fprintf(out, "%15.7e%15.7e%15.7e%15.7e\r\n", row[0], row[1], row[2], row[3]);
    }
  }
}

// Closed outlines traced as smooth walks: each code turns by at most one step
// from the one before, a record per line.
void WriteChc(std::FILE* out, long records, TRandom& random) {
  std::vector<char> line;
  for (long record = 0; record < records; ++record) {
    int codes = 500 + random.Below(2501);
    char head[96];
    int length = std::snprintf(head, sizeof head, "sample_%06ld %d %d %d %d", record + 1,
                               200 + random.Below(1800), 200 + random.Below(1800),
                               random.Below(2048), random.Below(2048));
    line.assign(head, head + length);
    int code = random.Below(8);
    for (int i = 0; i < codes; ++i) {
      std::uint64_t step = random.Next() % 8;
      if (step == 0) code = (code + 1) % 8;
      else if (step == 1) code = (code + 7) % 8;
      line.push_back(' ');
      line.push_back(static_cast<char>('0' + code));
    }
    static const char Terminal[] = " -1\r\n";
    line.insert(line.end(), Terminal, Terminal + 5);
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

// A record of 20 harmonics is about 1.25 KB: 4 to 16 of them make a file of
// 5 to 20 KB.
int WriteNefFiles(long count, const std::string& folder) {
  TRandom random(0x6E6566 + 1);
  long next = 1;
  for (long file = 0; file < count; ++file) {
    char name[32];
    std::snprintf(name, sizeof name, "/specimen_%05ld.nef", file + 1);
    std::string path = folder + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      std::perror(path.c_str());
      return 1;
    }
    long records = 4 + random.Below(13);
    WriteNef(out, records, random, next);
    next += records;
    if (std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "nef-files") == 0)
    return WriteNefFiles(std::strtol(argv[2], nullptr, 10), argv[3]);
  if (argc != 4 || (std::strcmp(argv[1], "nef") != 0 && std::strcmp(argv[1], "chc") != 0)) {
    std::fputs("usage: generate_data nef|chc RECORDS OUTPUT\n"
               "       generate_data nef-files COUNT FOLDER\n", stderr);
    return 2;
  }
  long records = std::strtol(argv[2], nullptr, 10);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  TRandom random(std::strcmp(argv[1], "nef") == 0 ? 0x6E6566 : 0x636863);
  if (argv[1][0] == 'n') WriteNef(out, records, random);
  else WriteChc(out, records, random);
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
