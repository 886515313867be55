// contourflip's orientation commands, --report and --to, driven through the
// built binary on a generated data set of mixed orientations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Portability.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string Tool = CONTOURFLIP_PATH;

// ---- The generator

// What the generator meant each record to be.
struct TIntent {
  std::string Name;
  std::string Orientation;  // "ccw", "cw", "degenerate", "invalid", or "" when left to chance
};

struct TDataSet {
  std::string Text;
  std::vector<TIntent> Records;
};

std::string Scientific(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7e", value);
  return text;
}

// A nef file of 6 harmonics. The first harmonic is a circle traced the
// intended way; the others are small enough not to change the sign of the
// area. Values have 8 significant digits, so converting keeps them exactly;
// the layout of the rows varies from record to record (spaces, tabs, CR LF).
TDataSet MixedNef(unsigned seed, int records) {
  constexpr int Harmonics = 6;
  std::mt19937 random(seed);
  auto uniform = [&](double low, double high) { return low + (high - low) * (static_cast<double>(random()) / 4294967296.0); };
  TDataSet set;
  set.Text = "#CONST 0 1 2 3\n#HARMO 6\n";
  for (int r = 0; r < records; ++r) {
    std::string name = "leaf" + std::to_string(r);
    const auto kind = random() % 10;
    std::string orientation = kind < 4 ? "ccw" : kind < 8 ? "cw" : kind == 8 ? "degenerate" : "invalid";
    std::vector<double> values;
    double radius = uniform(0.5, 3);
    for (int n = 1; n <= Harmonics; ++n) {
      double small = radius / (20.0 * n);
      double a = n == 1 ? radius : uniform(-small, small);
      double b = n == 1 ? 0 : uniform(-small, small);
      double c = n == 1 ? 0 : uniform(-small, small);
      double d = n == 1 ? (orientation == "cw" ? -radius : radius) : uniform(-small, small);
      if (orientation == "degenerate") b = d = 0, c = a;  // back and forth along one line
      values.insert(values.end(), {a, b, c, d});
    }
    std::vector<std::string> tokens;
    for (double value : values) tokens.push_back(Scientific(value));
    if (orientation == "invalid") tokens[5] = "+NAN";
    // A row a line, laid out as other programs lay theirs out.
    const char* separator = r % 3 == 0 ? "\t" : r % 3 == 1 ? "  " : " ";
    const char* lineEnd = r % 2 == 0 ? "\r\n" : "\n";
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) text += tokens[i] + (i % 4 == 3 ? lineEnd : separator);
    set.Text += name + lineEnd + text;
    set.Records.push_back({name, orientation});
  }
  return set;
}

// A chc file: rectangles traced either way from a random corner, random walks
// closed along the axes (orientation left to chance), figure eights, open
// chains, and empty chains; records spread over lines.
TDataSet MixedChc(unsigned seed, int records) {
  std::mt19937 random(seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TDataSet set;
  for (int r = 0; r < records; ++r) {
    std::string name = "cell" + std::to_string(r);
    std::vector<int> codes;
    std::string orientation;
    int kind = below(12);
    if (kind < 6) {
      int width = 1 + below(20);
      int height = 1 + below(20);
      bool ccw = kind % 2 == 0;
      // The four sides counter-clockwise, started at a random one; traced
      // clockwise, the sides come in reverse order, each turned.
      int sides[4][2] = {{0, width}, {2, height}, {4, width}, {6, height}};
      int start = below(4);
      for (int i = 0; i < 4; ++i) {
        auto& side = sides[(start + (ccw ? i : 4 - i)) % 4];
        int code = ccw ? side[0] : (side[0] + 4) % 8;
        codes.insert(codes.end(), side[1], code);
      }
      orientation = ccw ? "ccw" : "cw";
    } else if (kind < 9) {
      int x = 0;
      int y = 0;
      int steps = 5 + below(40);
      const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
      const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
      for (int i = 0; i < steps; ++i) {
        int code = below(8);
        codes.push_back(code);
        x += dx[code];
        y += dy[code];
      }
      for (; x > 0; --x) codes.push_back(4);
      for (; x < 0; ++x) codes.push_back(0);
      for (; y > 0; --y) codes.push_back(6);
      for (; y < 0; ++y) codes.push_back(2);
    } else if (kind == 9) {
      codes = {0, 2, 4, 6, 4, 2, 0, 6};
      orientation = "degenerate";
    } else if (kind == 10) {
      codes = {0, 0, 2, 3, 6};  // ends one step up and right of its start
    } else {
      // Closed back to the start, the triangle (0,0) (3,0) (3,2).
      codes = {0, 0, 0, 2, 2};
      orientation = "ccw";
    }
    std::string text = name + " " + std::to_string(below(100)) + " " + std::to_string(below(100)) + "\n" +
                       std::to_string(below(100)) + " " + std::to_string(below(100));
    for (std::size_t i = 0; i < codes.size(); ++i) {
      text += i % 13 == 12 ? '\n' : ' ';
      text += std::to_string(codes[i]);
    }
    set.Text += text + " -1\n";
    set.Records.push_back({name, orientation});
  }
  return set;
}

// ---- Reading what the tool wrote

struct TReportLine {
  std::string File, Record, Orientation, Area, Closure;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// The report's lines after its header, checked for shape.
std::vector<TReportLine> ReportLines(const std::string& out) {
  std::vector<std::string> lines = Split(out, '\n');
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return {};
  EXPECT_EQ(lines[0], "file\trecord\torientation\tarea\tclosure");
  std::vector<TReportLine> result;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields = Split(lines[i] + "\t", '\t');
    fields.resize(5);
    result.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return result;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream stream(text);
  for (std::string token; stream >> token;) tokens.push_back(token);
  return tokens;
}

// A nef file's records as name and values; the header's tokens under "".
std::vector<std::pair<std::string, std::vector<double>>> NefRecords(const std::string& text, int harmonics) {
  std::vector<std::string> tokens = Tokens(text);
  std::vector<std::pair<std::string, std::vector<double>>> records;
  std::size_t i = 7;  // #CONST and its four, #HARMO and its count
  while (i < tokens.size()) {
    records.emplace_back(tokens[i++], std::vector<double>());
    for (int k = 0; k < 4 * harmonics && i < tokens.size(); ++k) {
      records.back().second.push_back(std::strtod(tokens[i++].c_str(), nullptr));
    }
  }
  return records;
}

bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

class ContourflipOrientation : public testing::Test {
protected:
  TCommandResult Run(const std::string& arguments) { return RunCommand(Folder, Quoted(Tool) + " " + arguments); }
  std::string Path(const std::string& name) { return Quoted(Folder / name); }

  TTempFolder Folder;
};

std::map<std::string, int> CountOrientations(const std::vector<TReportLine>& lines) {
  std::map<std::string, int> counts;
  for (const TReportLine& line : lines) ++counts[line.Orientation];
  return counts;
}

std::string Summary(const std::string& input, int reversed, int kept, int degenerate, int invalid) {
  return "contourflip: " + input + ": " + std::to_string(reversed) + " reversed, " + std::to_string(kept) +
         " kept, " + std::to_string(degenerate) + " degenerate, " + std::to_string(invalid) + " invalid\n";
}

// Normalise to ccw, report, convert the result plainly, report again.
TEST_F(ContourflipOrientation, NormalisesAMixedDataSet) {
  const TDataSet sets[] = {MixedNef(7, 60), MixedChc(11, 80)};
  const char* names[] = {"mixed.nef", "mixed.chc"};
  for (int s = 0; s < 2; ++s) {
    const TDataSet& set = sets[s];
    const std::string name = names[s];
    const bool nef = s == 0;
    SCOPED_TRACE(name);
    WriteFile(Folder / name, set.Text);

    TCommandResult before = Run("--report " + Path(name));
    ASSERT_EQ(before.Exit, 0) << before.Err;
    std::vector<TReportLine> original = ReportLines(before.Out);
    ASSERT_EQ(original.size(), set.Records.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(original[i].File, Folder / name);
      EXPECT_EQ(original[i].Record, set.Records[i].Name);
      if (!set.Records[i].Orientation.empty()) {
        EXPECT_EQ(original[i].Orientation, set.Records[i].Orientation) << i;
      }
    }
    std::map<std::string, int> counts = CountOrientations(original);
    ASSERT_GT(counts["ccw"], 0);
    ASSERT_GT(counts["cw"], 0);
    ASSERT_GT(counts["degenerate"], 0);
    // A chain is never invalid: a code that is no code is a format error.
    if (nef) {
      ASSERT_GT(counts["invalid"], 0);
    }

    TCommandResult normalise = Run("--to ccw " + Path(name) + " " + Path("ccw-" + name));
    EXPECT_EQ(normalise.Exit, 0) << normalise.Err;
    EXPECT_EQ(normalise.Err, Summary(Folder / name, counts["cw"], counts["ccw"], counts["degenerate"],
                                     counts["invalid"]));

    TCommandResult after = Run("--report " + Path("ccw-" + name));
    ASSERT_EQ(after.Exit, 0) << after.Err;
    std::vector<TReportLine> normalised = ReportLines(after.Out);
    ASSERT_EQ(normalised.size(), original.size());
    for (std::size_t i = 0; i < normalised.size(); ++i) {
      EXPECT_EQ(normalised[i].Record, original[i].Record);
      EXPECT_EQ(normalised[i].Closure, original[i].Closure);
      const std::string& was = original[i].Orientation;
      EXPECT_EQ(normalised[i].Orientation, was == "cw" ? "ccw" : was) << i;
      if (was == "cw") {
        EXPECT_EQ(normalised[i].Area, original[i].Area.substr(1)) << i;  // the same area, its sign flipped
      } else {
        EXPECT_EQ(normalised[i].Area, original[i].Area) << i;
      }
    }

    // What was not reversed is unchanged but for the layout; the rest is the
    // plain reversal.
    std::string normalisedText = ReadFile(Folder / ("ccw-" + name));
    if (nef) {
      auto in = NefRecords(set.Text, 6);
      auto out = NefRecords(normalisedText, 6);
      ASSERT_EQ(out.size(), in.size());
      for (std::size_t i = 0; i < in.size(); ++i) {
        bool reversed = original[i].Orientation == "cw";
        ASSERT_EQ(out[i].second.size(), in[i].second.size());
        for (std::size_t k = 0; k < in[i].second.size(); ++k) {
          double expected = reversed && k % 2 == 1 ? -in[i].second[k] : in[i].second[k];
          EXPECT_TRUE(SameValue(out[i].second[k], expected)) << i << " " << k;
        }
      }
    } else {
      std::vector<std::string> outLines = Split(normalisedText, '\n');
      ASSERT_EQ(outLines.size(), original.size());  // one line a record
      // Rebuild the records of the input from its tokens, one per terminal.
      std::vector<std::string> inRecords;
      std::string record;
      for (const std::string& token : Tokens(set.Text)) {
        record += (record.empty() ? "" : " ") + token;
        if (token == "-1") inRecords.push_back(record), record.clear();
      }
      ASSERT_EQ(inRecords.size(), original.size());
      for (std::size_t i = 0; i < original.size(); ++i) {
        if (original[i].Orientation != "cw") {
          EXPECT_EQ(outLines[i], inRecords[i] + "\r") << i;
        }
      }
    }

    // Plain conversion of the normalised file turns every one of them cw.
    TCommandResult plain = Run(Path("ccw-" + name) + " " + Path("cw-" + name));
    EXPECT_EQ(plain.Exit, 0) << plain.Err;
    TCommandResult flipped = Run("--report " + Path("cw-" + name));
    std::vector<TReportLine> reversed = ReportLines(flipped.Out);
    ASSERT_EQ(reversed.size(), original.size());
    for (std::size_t i = 0; i < reversed.size(); ++i) {
      const std::string& was = original[i].Orientation;
      EXPECT_EQ(reversed[i].Orientation, was == "ccw" ? "cw" : was) << i;
    }

    // --to cw on the original reverses what was ccw.
    TCommandResult toCw = Run("--to=cw " + Path(name) + " " + Path("to-cw-" + name));
    EXPECT_EQ(toCw.Exit, 0) << toCw.Err;
    EXPECT_EQ(toCw.Err, Summary(Folder / name, counts["ccw"], counts["cw"], counts["degenerate"],
                                counts["invalid"]));
    std::vector<TReportLine> allCw = ReportLines(Run("--report " + Path("to-cw-" + name)).Out);
    ASSERT_EQ(allCw.size(), original.size());
    for (std::size_t i = 0; i < allCw.size(); ++i) {
      const std::string& was = original[i].Orientation;
      EXPECT_EQ(allCw[i].Orientation, was == "ccw" ? "cw" : was) << i;
    }
  }
}

TEST_F(ContourflipOrientation, ReportsEachRecord) {
  WriteFile(Folder / "a.nef", "#HARMO 2\ncircle\n1 0 0 1\n0 0 0 0\nback\n-1 0 0 1\n0 0 0 0.5\nline\n1 0 1 0\n0 0 0 0\n"
                              "nan\n1 0 0 1\n-NAN 0 0 0\ninf\n1 0 0 1\n+INF 0 0 1\n");
  WriteFile(Folder / "b.chc", "sq 0 0 0 0 0 2 4 6 -1 tri 0 0 0 0 1 7 4 4 -1 eight 0 0 0 0 0 2 4 6 4 2 0 6 -1\n"
                              "hook 0 0 0 0 0 0 2 -1 odd 0 0 0 0 0 2 -1 none 0 0 0 0 -1\n");
  TCommandResult result = Run("--report " + Path("a.nef") + " " + Path("b.chc"));
  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  const std::string a = Folder / "a.nef";
  const std::string b = Folder / "b.chc";
  EXPECT_EQ(result.Out, "file\trecord\torientation\tarea\tclosure\n" +
                            a + "\tcircle\tccw\t3.1415927\t\n" +
                            a + "\tback\tcw\t-3.1415927\t\n" +
                            a + "\tline\tdegenerate\t0\t\n" +
                            a + "\tnan\tinvalid\t\t\n" +
                            a + "\tinf\tinvalid\t\t\n" +
                            b + "\tsq\tccw\t1\t\n" +
                            b + "\ttri\tcw\t-1\t\n" +
                            b + "\teight\tdegenerate\t0\t\n" +
                            b + "\thook\tccw\t1\topen\n" +
                            b + "\todd\tccw\t0.5\topen\n" +
                            b + "\tnone\tdegenerate\t0\t\n");
}

// Image coordinates: a nef record that runs counter-clockwise by its numbers
// runs clockwise as a person sees it, and --to makes it run the way asked as
// seen there. A chain's codes name directions on the screen already (2 is
// up), so --y-down leaves chains as they are: one run over both is right.
TEST_F(ContourflipOrientation, WithYDownNefIsAsSeenOnScreenAndChainsAsTheyAre) {
  // circle: x = cos t, y = sin t, counter-clockwise with y up.
  WriteFile(Folder / "a.nef", "#HARMO 1\ncircle\n1 0 0 1\nback\n1 0 0 -1\nline\n1 0 1 0\n");
  // sq: right, up, left, down on the screen, counter-clockwise as seen.
  const std::string chains = "sq 0 0 0 0 0 2 4 6 -1\r\neight 0 0 0 0 0 2 4 6 4 2 0 6 -1\r\nhook 0 0 0 0 0 0 2 -1\r\n";
  WriteFile(Folder / "b.chc", chains);
  const std::string a = Folder / "a.nef";
  const std::string b = Folder / "b.chc";
  TCommandResult result = Run("--report --y-down " + Path("a.nef") + " " + Path("b.chc"));
  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Out, "file\trecord\torientation\tarea\tclosure\n" +
                            a + "\tcircle\tcw\t-3.1415927\t\n" +
                            a + "\tback\tccw\t3.1415927\t\n" +
                            a + "\tline\tdegenerate\t0\t\n" +
                            b + "\tsq\tccw\t1\t\n" +
                            b + "\teight\tdegenerate\t0\t\n" +
                            b + "\thook\tccw\t1\topen\n");

  // One batch over both: the circle is turned, the chains are kept as read.
  std::filesystem::create_directories(Folder.Path / "out");
  TCommandResult toCcw =
      Run("--to ccw --y-down --output-dir " + Path("out") + " " + Path("a.nef") + " " + Path("b.chc"));
  EXPECT_EQ(toCcw.Exit, 0) << toCcw.Err;
  EXPECT_EQ(toCcw.Err, Summary(a, 1, 1, 1, 0) + Summary(b, 0, 2, 1, 0) +
                           "contourflip: 2 of 2 files converted, 0 failed\n" + Summary("all files", 1, 3, 2, 0));
  EXPECT_EQ(ReadFile(Folder / "out/b.chc"), chains);
  const std::string outputs = Path("out/a.nef") + " " + Path("out/b.chc");
  std::vector<TReportLine> seen = ReportLines(Run("--y-down --report " + outputs).Out);
  std::vector<TReportLine> counted = ReportLines(Run("--report " + outputs).Out);
  ASSERT_EQ(seen.size(), 6u);
  ASSERT_EQ(counted.size(), 6u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].Record);
    if (seen[i].Orientation == "degenerate") continue;
    EXPECT_EQ(seen[i].Orientation, "ccw");
    EXPECT_EQ(counted[i].Orientation, i < 3 ? "cw" : "ccw");
  }

  // The plain conversion reverses every record: y does not matter to it.
  TCommandResult plain = Run("--y-down " + Path("a.nef") + " " + Path("plain.nef"));
  EXPECT_EQ(plain.Exit, 2);
  EXPECT_NE(plain.Err.find("--y-down goes with --report, --to, --draw or --align"), std::string::npos) << plain.Err;
  EXPECT_FALSE(std::filesystem::exists(Folder / "plain.nef"));
}

// A counter-clockwise chain of n codes (n >= 3): the trapezoid (0,0) (p,0)
// (p,q) (q,q) with n = 2p + q, q 1 or 2; codes and the area --report gives.
struct TTrapezoid {
  std::vector<int> Codes;
  std::string Area;
};
TTrapezoid Trapezoid(std::size_t n) {
  const std::size_t q = n % 2 == 1 ? 1 : 2;
  const std::size_t p = (n - q) / 2;
  TTrapezoid shape;
  shape.Codes.insert(shape.Codes.end(), p, 0);      // right
  shape.Codes.insert(shape.Codes.end(), q, 2);      // up
  shape.Codes.insert(shape.Codes.end(), p - q, 4);  // left
  shape.Codes.insert(shape.Codes.end(), q, 5);      // down and left
  const std::size_t twice = q * (2 * p - q);
  shape.Area = std::to_string(twice / 2) + (twice % 2 == 1 ? ".5" : "");
  return shape;
}

std::string ChainText(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += " " + std::to_string(code);
  return text;
}

// Chains at and around the limit, the windows' or one --max-codes gives,
// through every command that reads chains: a chain within it converts and
// converts back, is reported and turned, and drawn; one code more is a
// format error that names the limit and how to raise it, and is drawn
// invalid.
TEST_F(ContourflipOrientation, ChainsAtAndAroundTheLimit) {
  struct TCase {
    std::string Option;
    std::size_t Codes;
    std::size_t Limit;  // the limit the chain is past; 0 when it fits
  };
  const TCase cases[] = {
      {"", 9999, 0},
      {"", 10000, 9999},
      {"--max-codes 15274", 15274, 0},
      {"--max-codes 15274", 15275, 15274},
      {"--max-codes=6", 6, 0},
      {"--max-codes 6", 7, 6},
      {"--max-codes none", 15275, 0},
  };
  const std::string first = "ok 1 2 3 4 0 2 4 6 -1\r\n";
  const std::string firstReversed = "ok 1 2 3 4 2 0 6 4 -1\r\n";
  const std::string c = Folder / "c.chc";
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Option + ", " + std::to_string(k.Codes) + " codes");
    const TTrapezoid shape = Trapezoid(k.Codes);
    std::vector<int> reversed(shape.Codes.rbegin(), shape.Codes.rend());
    for (int& code : reversed) code = (code + 4) % 8;
    const std::string input = first + "long 5 6 7 8" + ChainText(shape.Codes) + " -1\r\n";
    const std::string converted = firstReversed + "long 5 6 7 8" + ChainText(reversed) + " -1\r\n";
    WriteFile(c, input);
    const std::string tooLong = "contourflip: " + c + ":2: ChainCode is too long! (record long): more than " +
                                std::to_string(k.Limit) +
                                " codes; --max-codes N raises the limit (--max-codes none lifts it)";
    // A single output keeps what came before, and says so.
    auto kept = [&](const char* output) { return tooLong + "; " + (Folder / output) + " holds only what came before the error\n"; };
    const std::string option = k.Option + " ";

    TCommandResult convert = Run(option + Path("c.chc") + " " + Path("conv.chc"));
    TCommandResult report = Run(option + "--report " + Path("c.chc"));
    TCommandResult toCw = Run(option + "--to cw " + Path("c.chc") + " " + Path("cw.chc"));
    TCommandResult draw = Run(option + "--draw " + Path("c.svg") + " " + Path("c.chc"));
    EXPECT_EQ(draw.Exit, 0) << draw.Err;
    const std::string svg = ReadFile(Folder / "c.svg");
    if (k.Limit == 0) {
      EXPECT_EQ(convert.Exit, 0) << convert.Err;
      EXPECT_EQ(ReadFile(Folder / "conv.chc"), converted);
      TCommandResult back = Run(option + Path("conv.chc") + " " + Path("back.chc"));
      EXPECT_EQ(back.Exit, 0) << back.Err;
      EXPECT_EQ(ReadFile(Folder / "back.chc"), input);
      EXPECT_EQ(report.Exit, 0) << report.Err;
      EXPECT_EQ(report.Out, "file\trecord\torientation\tarea\tclosure\n" + c + "\tok\tccw\t1\t\n" + c +
                                "\tlong\tccw\t" + shape.Area + "\t\n");
      EXPECT_EQ(toCw.Exit, 0) << toCw.Err;
      EXPECT_EQ(toCw.Err, Summary(c, 2, 0, 0, 0));
      EXPECT_EQ(ReadFile(Folder / "cw.chc"), converted);
      EXPECT_NE(svg.find("2 records: 2 counter-clockwise"), std::string::npos);
      EXPECT_EQ(svg.find("invalid:"), std::string::npos);
    } else {
      EXPECT_EQ(convert.Exit, 1);
      EXPECT_EQ(convert.Err, kept("conv.chc"));
      EXPECT_EQ(ReadFile(Folder / "conv.chc"), firstReversed + "long 5 6 7 8");
      EXPECT_EQ(report.Exit, 1);
      EXPECT_EQ(report.Err, tooLong + "\n");
      EXPECT_EQ(toCw.Exit, 1);
      EXPECT_NE(toCw.Err.find(kept("cw.chc")), std::string::npos) << toCw.Err;
      EXPECT_NE(svg.find("2 records: 1 counter-clockwise, 1 invalid"), std::string::npos);
      EXPECT_NE(svg.find("invalid: over " + std::to_string(k.Limit) + " codes"), std::string::npos);
    }
  }
}

TEST_F(ContourflipOrientation, ControlBytesInNamesAreShownEscaped) {
  // A name of a NUL and a tab-like byte, and a file name with a tab (which
  // Windows does not allow in file names).
  const std::string name = OnWindows ? "odd name.chc" : "odd\tname.chc";
  WriteFile(Folder / name, std::string("x") + '\0' + "\x1fy 0 0 0 0 0 2 4 6 -1\n");
  TCommandResult result = Run("--report " + Path(name));
  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Out, "file\trecord\torientation\tarea\tclosure\n" +
                            (Folder / (OnWindows ? name : "odd\\x09name.chc")) + "\tx\\x00\\x1fy\tccw\t1\t\n");
}

TEST_F(ContourflipOrientation, AFileThatFailsDoesNotStopTheReport) {
  WriteFile(Folder / "cut.chc", "sq 0 0 0 0 0 2 4 6 -1\nrest 0 0 0 0 0 2\n");
  WriteFile(Folder / "ok.chc", "tri 0 0 0 0 1 7 4 4 -1\n");
  WriteFile(Folder / "short.nef", "#HARMO 1\nc\n1 0 0 1\nd\n1 0\n");
  const std::string cut = Folder / "cut.chc";
  const std::string ok = Folder / "ok.chc";
  const std::string brief = Folder / "short.nef";
  const std::string missing = Folder / "missing.chc";
  TCommandResult result =
      Run("--report " + Quoted(cut) + " " + Quoted(missing) + " " + Quoted(brief) + " " + Quoted(ok));
  EXPECT_EQ(result.Exit, 1);
  EXPECT_EQ(result.Out, "file\trecord\torientation\tarea\tclosure\n" + cut + "\tsq\tccw\t1\t\n" + brief +
                            "\tc\tccw\t3.1415927\t\n" + ok + "\ttri\tcw\t-1\t\n");
  EXPECT_EQ(result.Err, "contourflip: " + cut + ":2: Cannot find the terminal of chain-code! (record rest)\n"
                        "contourflip: cannot open input file " + missing + ": No such file or directory\n"
                        "contourflip: " + brief + ":5: Cannot find all Fourier coefficients (record d): found \"1 0\" "
                        "where a row of four coefficients (harmonic 1 of 1) was expected; the line holds 2 numbers\n");
}

TEST_F(ContourflipOrientation, BadUsage) {
  WriteFile(Folder / "a.nef", "#HARMO 0\n");
  const std::string a = Path("a.nef");
  const std::string arguments[] = {
      "--to",
      "--to up " + a + " " + Path("b.nef"),
      "--to CCW " + a + " " + Path("b.nef"),
      "--to ccw " + a,
      "--report",
      "--report --to ccw " + a,
      "--report --output-dir " + Path("d") + " " + a,
      "--report=yes " + a,
      "--to ccw --output-dir " + Path("d"),
  };
  for (const std::string& argument : arguments) {
    TCommandResult result = Run(argument);
    EXPECT_TRUE(IsUsageError(result)) << argument << "\n" << result.Err;
    EXPECT_EQ(result.Out, "") << argument;
  }
  EXPECT_FALSE(std::filesystem::exists(Folder / "b.nef"));
}

TEST_F(ContourflipOrientation, NormalisingKeepsTheConversionsChecksAndErrors) {
  const std::string chain = "cw 1 2 3 4 0 6 4 2 -1\nccw 1 2 3 4 0 2 4 6 -1\n";
  WriteFile(Folder / "a.chc", chain);

  // The same file for input and output: refused, the input untouched.
  TCommandResult same = Run("--to ccw " + Path("a.chc") + " " + Path("./a.chc"));
  EXPECT_EQ(same.Exit, 1);
  EXPECT_NE(same.Err.find("Cannot over-write your input file by your output file"), std::string::npos);
  EXPECT_EQ(ReadFile(Folder / "a.chc"), chain);

  // A missing input creates no output.
  TCommandResult missing = Run("--to ccw " + Path("none.chc") + " " + Path("out.chc"));
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_FALSE(std::filesystem::exists(Folder / "out.chc"));

  // A format error: the records before it are written and counted.
  WriteFile(Folder / "cut.chc", chain + "last 1 2 3\n");
  TCommandResult cut = Run("--to ccw " + Path("cut.chc") + " " + Path("out.chc"));
  EXPECT_EQ(cut.Exit, 1);
  EXPECT_EQ(cut.Err, "contourflip: " + (Folder / "cut.chc") +
                         ":3: Cannot find size and starting-point data! (record last); " + (Folder / "out.chc") +
                         " holds only what came before the error\n" +
                         Summary(Folder / "cut.chc", 1, 1, 0, 0));
  EXPECT_EQ(ReadFile(Folder / "out.chc"), "cw 1 2 3 4 6 0 2 4 -1\r\nccw 1 2 3 4 0 2 4 6 -1\r\nlast 1 2 3");

  // Standard input to standard output, the format given.
  TCommandResult streams = RunCommand(Folder, Quoted(Tool) + " --format chc --to cw - - <" + Path("a.chc"));
  EXPECT_EQ(streams.Exit, 0) << streams.Err;
  EXPECT_EQ(streams.Out, "cw 1 2 3 4 0 6 4 2 -1\r\nccw 1 2 3 4 2 0 6 4 -1\r\n");
  EXPECT_EQ(streams.Err, Summary("<stdin>", 1, 1, 0, 0));

  // An output that cannot be written is never a success.
  if (OnWindows) return;  // no /dev/full
  TCommandResult full = Run("--to ccw " + Path("a.chc") + " /dev/full");
  EXPECT_EQ(full.Exit, 1);
  EXPECT_NE(full.Err.find("Cannot write your output file"), std::string::npos);
}

TEST_F(ContourflipOrientation, NormalisesManyFilesIntoAFolder) {
  WriteFile(Folder / "a.chc", "cw 0 0 0 0 0 6 4 2 -1\n");
  WriteFile(Folder / "b.nef", "#HARMO 1\ncw\n1 0 0 -1\nccw\n1 0 0 1\nzero\n0 0 0 0\n");
  std::filesystem::create_directory(Folder / "out");
  TCommandResult result =
      Run("--to ccw --output-dir " + Path("out") + " " + Path("a.chc") + " " + Path("b.nef") + " " + Path("c.nef"));
  EXPECT_EQ(result.Exit, 1);
  EXPECT_EQ(ReadFile(Folder / "out/a.chc"), "cw 0 0 0 0 6 0 2 4 -1\r\n");
  EXPECT_EQ(ReadFile(Folder / "out/b.nef"),
            "#HARMO 1\r\n"
            "cw\r\n  1.0000000e+00 -0.0000000e+00  0.0000000e+00  1.0000000e+00\r\n"
            "ccw\r\n  1.0000000e+00  0.0000000e+00  0.0000000e+00  1.0000000e+00\r\n"
            "zero\r\n  0.0000000e+00  0.0000000e+00  0.0000000e+00  0.0000000e+00\r\n");
  EXPECT_NE(result.Err.find(Summary(Folder / "a.chc", 1, 0, 0, 0)), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find(Summary(Folder / "b.nef", 1, 1, 1, 0)), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("cannot open input file " + (Folder / "c.nef")), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("contourflip: 2 of 3 files converted, 1 failed\n"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find(Summary("all files", 2, 1, 1, 0)), std::string::npos) << result.Err;
}

}  // namespace
