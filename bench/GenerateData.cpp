// Writes a large nef or chc file for the benchmarks. The same arguments give
// the same bytes on every machine: the generator has its own random numbers
// and formats with the C library in the C locale.
//
//   generate_data nef RECORDS OUTPUT      "#CONST", "#HARMO 20", RECORDS records
//                                         of normalised descriptors, as real
//                                         files hold them
//   generate_data chc RECORDS OUTPUT      RECORDS closed outlines of 500 to
//                                         5,000 codes
//   generate_data nef-files COUNT FOLDER  COUNT nef files of 5 to 20 KB each, one
//                                         specimen per file, as data sets come
//   generate_data nef-old RECORDS OUTPUT  the earlier data, kept as a second case:
//   generate_data chc-old RECORDS OUTPUT  no zeros in the rows, open walks of 500
//                                         to 3,000 codes

#include <cmath>
#include <cstdint>
#include <numbers>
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
// fixed by the normalisation (a1 = 1, b1 = c1 = 0), the others shrinking with
// their order, every value at 8 significant digits, rows in CR LF lines.
// About one value in 40 is exactly zero, as symmetric outlines and
// coefficients cut off by a program's threshold give.
void WriteNef(std::FILE* out, long records, TRandom& random, long firstRecord = 1) {
  std::fputs("#CONST 1.0000000e+00 0.0000000e+00 0.0000000e+00 1.0000000e+00\r\n", out);
  std::fprintf(out, "#HARMO %d\r\n", Harmonics);
  for (long record = 0; record < records; ++record) {
    std::fprintf(out, "leaf_%06ld\r\n", firstRecord + record);
    for (int harmonic = 1; harmonic <= Harmonics; ++harmonic) {
      double row[4];
      if (harmonic == 1) {
        row[0] = 1.0;
        row[1] = 0.0;
        row[2] = 0.0;
        row[3] = (random.Unit() - 0.5) * 1.6;
      } else {
        double scale = 0.4 / (static_cast<double>(harmonic) * harmonic);
        for (double& value : row) value = random.Below(40) == 0 ? 0.0 : (random.Unit() - 0.5) * 2.0 * scale;
      }
      std::fprintf(out, "%15.7e%15.7e%15.7e%15.7e\r\n", row[0], row[1], row[2], row[3]);
    }
  }
}

// The earlier data: the first harmonic near the normalised one but with tiny
// values for b1 and c1, so that no row holds a zero.
void WriteOldNef(std::FILE* out, long records, TRandom& random) {
  std::fputs("#CONST 1.0000000e+00 0.0000000e+00 0.0000000e+00 1.0000000e+00\r\n", out);
  std::fprintf(out, "#HARMO %d\r\n", Harmonics);
  for (long record = 0; record < records; ++record) {
    std::fprintf(out, "leaf_%06ld\r\n", record + 1);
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

// The earlier data: open smooth walks, each code turning by at most one step
// from the one before, a record per line.
void WriteOldChc(std::FILE* out, long records, TRandom& random) {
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

// The direction codes of the steps between 8-connected pixels, by dx and dy
// (y up): 0 east, then counter-clockwise.
int CodeOf(int dx, int dy) {
  static const int Codes[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};  // [dx + 1][dy + 1]
  return Codes[dx + 1][dy + 1];
}

// Closed outlines as a tracer writes them, a record per line: the border of
// a smooth blob (a circle bent by a few low harmonics) walked pixel by
// pixel, back to where it began; 500 to 5,000 codes.
void WriteChc(std::FILE* out, long records, TRandom& random) {
  std::vector<char> line;
  for (long record = 0; record < records; ++record) {
    // A digital circle's border takes about 0.9 codes per unit of length;
    // the harmonics lengthen it a little.
    double radius = (530 + random.Below(4301)) / (2 * std::numbers::pi * 0.93);
    double amplitude[4];
    double phase[4];
    for (int k = 0; k < 4; ++k) {
      amplitude[k] = random.Unit() * 0.12 / (k + 1);
      phase[k] = random.Unit() * 2 * std::numbers::pi;
    }
    int centre = static_cast<int>(radius * 1.5) + 2;
    auto pixel = [&](int i, int steps, int& px, int& py) {
      double angle = 2 * std::numbers::pi * i / steps;
      double r = radius;
      for (int k = 0; k < 4; ++k) r += radius * amplitude[k] * std::cos((k + 2) * angle + phase[k]);
      px = centre + static_cast<int>(std::lround(r * std::cos(angle)));
      py = centre + static_cast<int>(std::lround(r * std::sin(angle)));
    };
    // Each step goes to the last point of the curve that is still a neighbour
    // of the pixel before, as a tracer takes the diagonal rather than two
    // steps around the corner.
    std::vector<int> codes;
    const int steps = static_cast<int>(radius * 40);
    int startX = 0;
    int startY = 0;
    pixel(0, steps, startX, startY);
    int x = startX;
    int y = startY;
    int nextX = x;
    int nextY = y;
    for (int i = 1; i <= steps;) {
      int px = startX;
      int py = startY;
      if (i < steps) pixel(i, steps, px, py);
      if (std::abs(px - x) <= 1 && std::abs(py - y) <= 1) {
        nextX = px;
        nextY = py;
        ++i;
        continue;
      }
      if (nextX == x && nextY == y) {  // no neighbour in between: straight towards it
        nextX = x + (px > x) - (px < x);
        nextY = y + (py > y) - (py < y);
      }
      codes.push_back(CodeOf(nextX - x, nextY - y));
      x = nextX;
      y = nextY;
    }
    if (nextX != x || nextY != y) codes.push_back(CodeOf(nextX - x, nextY - y));
    char head[96];
    int length = std::snprintf(head, sizeof head, "cell_%06ld %d %d %d %d", record + 1, 2 * centre, 2 * centre,
                               startX, startY);
    line.assign(head, head + length);
    for (int code : codes) {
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
    char name[40];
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
  const std::string kind = argc == 4 ? argv[1] : "";
  if (kind != "nef" && kind != "chc" && kind != "nef-old" && kind != "chc-old") {
    std::fputs("usage: generate_data nef|chc|nef-old|chc-old RECORDS OUTPUT\n"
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
  TRandom random(kind[0] == 'n' ? 0x6E6566 : 0x636863);
  if (kind == "nef") WriteNef(out, records, random);
  else if (kind == "chc") WriteChc(out, records, random);
  else if (kind == "nef-old") WriteOldNef(out, records, random);
  else WriteOldChc(out, records, random);
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
