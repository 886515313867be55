// contourflip --align, driven through the built binary on simulated data
// sets whose truth is known: records made from a few species of shape, each
// written with its start at a random end and running a random way.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const std::string Tool = CONTOURFLIP_PATH;
constexpr int Harmonics = 8;

using Row = std::array<double, 4>;

struct TRecord {
  std::string Name;
  std::vector<Row> Rows;
  int Species = 0;
  std::vector<Row> Made;  // as made: on its species' end, counter-clockwise
};

// A species: the mean of each harmonic from the second, and how much each
// coefficient varies about it.
struct TSpecies {
  std::vector<Row> Mean;  // harmonics 2 to Harmonics
  double Spread;
};

// A value as the files hold it: eight significant digits.
double Rounded(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7e", value);
  return std::strtod(text, nullptr);
}

// Normalised records (a1 = 1, b1 = c1 = 0, counter-clockwise), all starting
// at the end their species' mean starts at.
std::vector<TRecord> Simulate(std::mt19937& random, const std::vector<TSpecies>& species, int each,
                              const std::string& prefix = "r") {
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> d1(0.35, 0.65);
  std::vector<TRecord> records;
  for (int s = 0; s < static_cast<int>(species.size()); ++s)
    for (int i = 0; i < each; ++i) {
      TRecord record{prefix + std::to_string(s) + "_" + std::to_string(i), {{1, 0, 0, Rounded(d1(random))}}, s, {}};
      for (int n = 2; n <= Harmonics; ++n) {
        Row row;
        for (int k = 0; k < 4; ++k)
          row[k] = Rounded(species[s].Mean[n - 2][k] + species[s].Spread * normal(random) / n);
        record.Rows.push_back(row);
      }
      record.Made = record.Rows;
      records.push_back(record);
    }
  return records;
}

// The start moved to the other end, the way reversed, the figure turned half round.
void Move(TRecord& record) {
  for (int n = 2; n <= Harmonics; n += 2)
    for (double& value : record.Rows[n - 1]) value = -value;
}
void Reverse(TRecord& record) {
  for (Row& row : record.Rows) row[1] = -row[1], row[3] = -row[3];
}
void Mirror(TRecord& record) {  // y turned over: c and d negated
  for (Row& row : record.Rows) row[2] = -row[2], row[3] = -row[3];
}
void Turn(TRecord& record) {
  for (Row& row : record.Rows)
    for (double& value : row) value = -value;
}

// Each record at a random end, and when asked, running a random way.
void Scramble(std::mt19937& random, std::vector<TRecord>& records, bool ways) {
  for (TRecord& record : records) {
    if (random() % 2) Move(record);
    if (ways && random() % 2) Reverse(record);
  }
}

std::string Field(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%15.7e", value);
  return text;
}

// In the layout contourflip writes, so that a record it keeps reads back byte for byte.
std::string NefText(const std::vector<TRecord>& records) {
  std::string text = "#HARMO " + std::to_string(Harmonics) + "\r\n";
  for (const TRecord& record : records) {
    text += record.Name + "\r\n";
    for (const Row& row : record.Rows) text += Field(row[0]) + Field(row[1]) + Field(row[2]) + Field(row[3]) + "\r\n";
  }
  return text;
}

std::map<std::string, std::vector<Row>> ParseNef(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::map<std::string, std::vector<Row>> records;
  in >> word >> word;  // #HARMO and its count
  while (in >> word) {
    std::vector<Row>& rows = records[word];
    rows.resize(Harmonics);
    for (Row& row : rows)
      for (double& value : row) in >> value;
  }
  return records;
}

double Area(const std::vector<Row>& rows) {
  double sum = 0;
  for (std::size_t n = 1; n <= rows.size(); ++n) sum += static_cast<double>(n) * (rows[n - 1][0] * rows[n - 1][3] - rows[n - 1][1] * rows[n - 1][2]);
  return sum;
}

// Which end a record starts at: +1 at the one it was made on, -1 at the
// other; taken counter-clockwise.
int EndOf(std::vector<Row> rows, const TRecord& record) {
  if (Area(rows) < 0)
    for (Row& row : rows) row[1] = -row[1], row[3] = -row[3];
  double dot = 0;
  for (int n = 2; n <= Harmonics; n += 2)
    for (int k = 0; k < 4; ++k) dot += rows[n - 1][k] * record.Made[n - 1][k];
  return dot < 0 ? -1 : 1;
}

struct TReportLine {
  std::string Start;
  double Confidence = 0;
  std::string Group;
  std::string Note;
};

std::map<std::string, TReportLine> ParseReport(const std::string& text) {
  std::map<std::string, TReportLine> lines;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "file\trecord\tstart\tconfidence\tgroup\tnote");
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    EXPECT_EQ(fields.size(), 6u) << line;
    if (fields.size() != 6) continue;
    lines[fields[1]] = {fields[2], fields[3].empty() ? -1 : std::stod(fields[3]), fields[4], fields[5]};
  }
  return lines;
}

// Shapes with an even asymmetry of their own, each along another direction
// of the even harmonics: along the major axis, along the minor axis (b2, c2:
// the halves above and below differ), and in the fourth harmonic.
TSpecies AlongMajorAxis(double spread) {
  std::vector<Row> mean(Harmonics - 1, Row{0, 0, 0, 0});
  mean[0] = {0.12, 0.02, 0, 0.03};
  mean[1] = {0.02, 0.04, 0.01, 0.03};
  mean[2] = {0.01, 0, 0, 0.02};
  return {mean, spread};
}
TSpecies AlongMinorAxis(double spread) {
  std::vector<Row> mean(Harmonics - 1, Row{0, 0, 0, 0});
  mean[0] = {0, 0.1, -0.08, 0};
  mean[1] = {0.01, 0.02, 0.03, -0.02};
  return {mean, spread};
}
TSpecies FourthHarmonic(double spread) {
  std::vector<Row> mean(Harmonics - 1, Row{0, 0, 0, 0});
  mean[1] = {0.02, 0.01, 0.02, 0.01};
  mean[2] = {0.06, -0.05, 0.01, 0.02};
  return {mean, spread};
}
TSpecies Symmetric(double spread) {
  std::vector<Row> mean(Harmonics - 1, Row{0, 0, 0, 0});
  mean[1] = {0.03, 0.02, -0.01, 0.02};  // odd harmonics only: no end to tell
  return {mean, spread};
}

struct TAligned {
  TCommandResult Result;
  std::map<std::string, std::vector<Row>> Records;
  std::map<std::string, TReportLine> Report;
};

// Aligned twice: with --report, which reads each record whole before it is
// written, and without, which converts records where they stand in the
// input's buffer; the two write the same bytes.
TAligned AlignOne(const TTempFolder& folder, const std::vector<TRecord>& records, const std::string& options = "") {
  WriteFile(folder / "in.nef", NefText(records));
  TAligned aligned;
  const std::string files = Quoted(folder / "in.nef") + " " + Quoted(folder / "out.nef");
  const TCommandResult quiet = RunCommand(folder, Quoted(Tool) + " --align " + options + " " + files);
  const std::string written = ReadFile(folder / "out.nef");
  aligned.Result = RunCommand(folder, Quoted(Tool) + " --align --report " + options + " " + files);
  const std::string text = ReadFile(folder / "out.nef");
  EXPECT_EQ(quiet.Exit, aligned.Result.Exit);
  EXPECT_EQ(quiet.Err, aligned.Result.Err);
  EXPECT_TRUE(written == text) << "the output without --report differs from the output with it";
  aligned.Records = ParseNef(text);
  aligned.Report = ParseReport(aligned.Result.Out);
  return aligned;
}

bool Decided(const TReportLine& line) { return line.Start == "kept" || line.Start == "moved"; }

// Every decided record of a species in a group on one end; how many of
// each species are decided. The groups are found from the records alone: a
// group may hold records of a species that another group holds too.
std::vector<int> CheckGroups(const TAligned& aligned, const std::vector<TRecord>& records,
                             const std::vector<TSpecies>& species) {
  std::vector<int> decided(species.size(), 0);
  std::map<std::pair<int, std::string>, int> ends;
  for (const TRecord& record : records) {
    const TReportLine& line = aligned.Report.at(record.Name);
    if (!Decided(line)) continue;
    EXPECT_GE(line.Confidence, 0.99) << record.Name;
    const int at = EndOf(aligned.Records.at(record.Name), record);
    const int end = ends.emplace(std::pair(record.Species, line.Group), at).first->second;
    EXPECT_EQ(at, end) << record.Name << " of species " << record.Species << " in group " << line.Group;
    ++decided[record.Species];
  }
  return decided;
}

TEST(AlignTest, OneSpeciesComesOutOnOneEndWhateverEndAndWayEachCameOn) {
  std::mt19937 random(1);
  std::vector<TSpecies> species{AlongMajorAxis(0.03)};
  std::vector<TRecord> records = Simulate(random, species, 120);
  Scramble(random, records, true);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  EXPECT_GE(CheckGroups(aligned, records, species)[0], 114);
  EXPECT_NE(aligned.Result.Err.find("group 1: "), std::string::npos) << aligned.Result.Err;
  // Each record runs its own way still.
  for (const TRecord& record : records) EXPECT_EQ(Area(aligned.Records.at(record.Name)) > 0, Area(record.Rows) > 0);
}

TEST(AlignTest, ThreeSpeciesEachConsistentOneAsymmetricAlongItsMinorAxis) {
  std::mt19937 random(2);
  std::vector<TSpecies> species{AlongMajorAxis(0.03), AlongMinorAxis(0.03), FourthHarmonic(0.02)};
  std::vector<TRecord> records = Simulate(random, species, 60);
  Scramble(random, records, true);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  for (int decided : CheckGroups(aligned, records, species)) EXPECT_GE(decided, 54);
}

// With y down the set is seen as the mirror image of its numbers: aligned
// with --y-down, a mirrored set comes out as the mirror image of the set
// aligned with y up, also where a group's end is told by its skew along y,
// which the mirror turns over.
TEST(AlignTest, WithYDownAMirroredSetAlignsAsTheSetDoes) {
  std::mt19937 random(2);
  std::vector<TRecord> records = Simulate(random, {AlongMinorAxis(0.03)}, 100);
  Scramble(random, records, true);
  std::vector<TRecord> mirrored = records;
  for (TRecord& record : mirrored) Mirror(record);
  TTempFolder up;
  TTempFolder down;
  TTempFolder plain;
  const TAligned upright = AlignOne(up, records, "--to ccw");
  const TAligned seen = AlignOne(down, mirrored, "--to ccw --y-down");
  const TAligned unseen = AlignOne(plain, mirrored, "--to ccw");
  ASSERT_EQ(upright.Result.Exit, 0) << upright.Result.Err;
  ASSERT_EQ(seen.Result.Exit, 0) << seen.Result.Err;
  ASSERT_EQ(unseen.Result.Exit, 0) << unseen.Result.Err;
  ASSERT_NE(upright.Result.Err.find("along y"), std::string::npos) << upright.Result.Err;
  int differ = 0;
  for (const TRecord& record : records) {
    TRecord expected{record.Name, upright.Records.at(record.Name), 0, {}};
    Mirror(expected);
    EXPECT_EQ(seen.Records.at(record.Name), expected.Rows) << record.Name;
    EXPECT_EQ(seen.Report.at(record.Name).Start, upright.Report.at(record.Name).Start) << record.Name;
    differ += unseen.Records.at(record.Name) != expected.Rows;
  }
  // Without --y-down the group told along y takes the other end.
  EXPECT_GT(differ, 0);
}

void CheckNearSymmetric(double spread) {
  std::mt19937 random(3);
  std::vector<TSpecies> species{AlongMajorAxis(spread)};
  std::vector<TRecord> records = Simulate(random, species, 200);
  Scramble(random, records, false);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  const int decided = CheckGroups(aligned, records, species)[0];
  EXPECT_GT(decided, 20);
  EXPECT_LT(decided, 200);
}

TEST(AlignTest, NearSymmetricShapesDecideOnlyWhatTheyCanAndRightly) { CheckNearSymmetric(0.1); }

// With a little more spread, the records the first group leaves behind
// crowd about zero along its direction, and noise alone looks like groups
// to a search among them: no later group may be found there.
TEST(AlignTest, NoisierNearSymmetricShapesMakeNoSpuriousGroups) { CheckNearSymmetric(0.15); }

TEST(AlignTest, NoAsymmetryLeavesEveryRecordUndecidedAndUnchanged) {
  std::mt19937 random(4);
  std::vector<TRecord> records = Simulate(random, {Symmetric(0.02)}, 100);
  Scramble(random, records, true);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  for (const auto& [name, line] : aligned.Report) EXPECT_EQ(line.Start, "undecided") << name;
  EXPECT_EQ(ReadFile(folder / "out.nef"), NefText(records));
  EXPECT_NE(aligned.Result.Err.find("100 undecided"), std::string::npos) << aligned.Result.Err;
}

// The same records, at other ends, running other ways, split over two files
// given in the other order: the same output, record by record.
TEST(AlignTest, ResultDependsNeitherOnInputEndsNorOnFileOrder) {
  std::mt19937 random(5);
  std::vector<TSpecies> species{AlongMajorAxis(0.1), AlongMinorAxis(0.05)};
  const std::vector<TRecord> truth = Simulate(random, species, 50);
  std::vector<TRecord> once = truth;
  std::vector<TRecord> again = truth;
  Scramble(random, once, true);
  Scramble(random, again, true);
  TTempFolder folder;
  WriteFile(folder / "all.nef", NefText(once));
  WriteFile(folder / "first.nef", NefText({again.begin(), again.begin() + 60}));
  WriteFile(folder / "second.nef", NefText({again.begin() + 60, again.end()}));
  std::filesystem::create_directory(folder.Path / "one");
  std::filesystem::create_directory(folder.Path / "two");
  const std::string align = Quoted(Tool) + " --to ccw --report --align --output-dir ";
  const TCommandResult first = RunCommand(folder, align + Quoted(folder / "one") + " " + Quoted(folder / "all.nef"));
  const TCommandResult second = RunCommand(folder, align + Quoted(folder / "two") + " " + Quoted(folder / "second.nef") +
                                                       " " + Quoted(folder / "first.nef"));
  ASSERT_EQ(first.Exit, 0) << first.Err;
  ASSERT_EQ(second.Exit, 0) << second.Err;
  auto one = ParseNef(ReadFile(folder / "one/all.nef"));
  auto two = ParseNef(ReadFile(folder / "two/first.nef"));
  for (auto& [name, rows] : ParseNef(ReadFile(folder / "two/second.nef"))) two[name] = rows;
  const auto oneReport = ParseReport(first.Out);
  const auto twoReport = ParseReport(second.Out);
  ASSERT_EQ(one.size(), truth.size());
  ASSERT_EQ(two.size(), truth.size());
  int decided = 0;
  for (const TRecord& record : truth) {
    const bool told = Decided(oneReport.at(record.Name));
    EXPECT_EQ(told, Decided(twoReport.at(record.Name))) << record.Name;
    EXPECT_GT(Area(one[record.Name]), 0) << record.Name;
    // An undecided record stays on the end it came on.
    if (told && Decided(twoReport.at(record.Name))) {
      EXPECT_TRUE(one[record.Name] == two[record.Name]) << record.Name;
    }
    decided += told;
  }
  EXPECT_GE(decided, 90);
}

TEST(AlignTest, AligningAnAlignedSetChangesNothing) {
  std::mt19937 random(6);
  std::vector<TRecord> records = Simulate(random, {AlongMajorAxis(0.1), FourthHarmonic(0.05)}, 40);
  Scramble(random, records, true);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  const std::string first = ReadFile(folder / "out.nef");
  TCommandResult again =
      RunCommand(folder, Quoted(Tool) + " --align " + Quoted(folder / "out.nef") + " " + Quoted(folder / "again.nef"));
  ASSERT_EQ(again.Exit, 0) << again.Err;
  EXPECT_EQ(ReadFile(folder / "again.nef"), first);
  EXPECT_NE(again.Err.find(" 0 moved"), std::string::npos) << again.Err;
}

// A moved record is its input with the signs of its even harmonics' values
// changed and nothing else: every other byte of the file as it was.
TEST(AlignTest, MovedRecordsChangeOnlyTheSignsOfTheirEvenHarmonics) {
  std::mt19937 random(7);
  std::vector<TRecord> records = Simulate(random, {AlongMajorAxis(0.05)}, 30);
  Scramble(random, records, true);
  records[3].Rows[1][2] = 0.0;  // a zero changes sign too
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  std::string expected = "#HARMO " + std::to_string(Harmonics) + "\r\n";
  int moved = 0;
  for (const TRecord& record : records) {
    const bool move = aligned.Report.at(record.Name).Start == "moved";
    moved += move;
    expected += record.Name + "\r\n";
    for (int n = 1; n <= Harmonics; ++n) {
      std::string line;
      for (double value : record.Rows[n - 1]) {
        std::string field = Field(value);
        if (move && n % 2 == 0) {
          std::size_t sign = field.find_first_not_of(' ');
          if (field[sign] == '-') field[sign] = ' ';
          else field[sign - 1] = '-';
        }
        line += field;
      }
      expected += line + "\r\n";
    }
  }
  EXPECT_GT(moved, 5);
  EXPECT_EQ(ReadFile(folder / "out.nef"), expected);
}

TEST(AlignTest, RecordsTheMethodCannotTakeAsTheyAre) {
  std::mt19937 random(8);
  std::vector<TSpecies> species{AlongMajorAxis(0.03)};
  std::vector<TRecord> records = Simulate(random, species, 40);
  Scramble(random, records, true);
  records[0].Rows[0][0] = 0.5;   // not normalised
  records[1].Rows[0][2] = 0.2;   // not normalised either
  Turn(records[2]);              // a1 = -1
  records[3].Rows[0][3] = 0.92;  // nearly a circle
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  const std::string& err = aligned.Result.Err;
  for (int i : {0, 1}) {
    EXPECT_EQ(aligned.Report.at(records[i].Name).Start, "not normalised");
    EXPECT_EQ(aligned.Records.at(records[i].Name), records[i].Rows);
  }
  EXPECT_NE(err.find("2 not normalised, left as they are: "), std::string::npos) << err;
  EXPECT_NE(err.find(records[1].Name), std::string::npos) << err;
  // Judged and written turned back: a1 = 1 again, on the species' end.
  const TReportLine& turned = aligned.Report.at(records[2].Name);
  EXPECT_EQ(turned.Note, "turned back");
  ASSERT_TRUE(Decided(turned));
  const std::vector<Row>& back = aligned.Records.at(records[2].Name);
  EXPECT_EQ(back[0][0], 1.0);
  EXPECT_EQ(EndOf(back, records[2]), EndOf(aligned.Records.at(records[4].Name), records[4]));
  EXPECT_NE(err.find("1 turned back"), std::string::npos) << err;
  EXPECT_EQ(aligned.Report.at(records[3].Name).Note, "near circle");
  EXPECT_NE(err.find("1 with a first ellipse near a circle (|d1| > 0.85), whose end cannot be trusted: "),
            std::string::npos) << err;
  EXPECT_NE(err.find(records[3].Name), std::string::npos) << err;
  EXPECT_GE(CheckGroups(aligned, {records.begin() + 2, records.end()}, species)[0], 36);
}

TEST(AlignTest, ASingleRecordIsUndecided) {
  std::mt19937 random(9);
  std::vector<TRecord> records = Simulate(random, {AlongMajorAxis(0.0)}, 1);
  TTempFolder folder;
  TAligned aligned = AlignOne(folder, records);
  ASSERT_EQ(aligned.Result.Exit, 0) << aligned.Result.Err;
  EXPECT_EQ(aligned.Report.at(records[0].Name).Start, "undecided");
  EXPECT_EQ(ReadFile(folder / "out.nef"), NefText(records));
}

// Each input is read twice: what can be read once is refused before
// anything is read; a file that does not read whole stops the alignment
// before anything is written.
TEST(AlignTest, InputsThatCannotBeReadTwiceOrWholeAreRefused) {
  TTempFolder folder;
  std::mt19937 random(10);
  WriteFile(folder / "in.nef", NefText(Simulate(random, {AlongMajorAxis(0.03)}, 20)));
  WriteFile(folder / "cut.nef", "#HARMO 8\r\nrecord\r\n1 0 0 0.5\r\n");
  WriteFile(folder / "cells.chc", "cell 0 0 0 0 0 2 4 6 -1\r\n");
  EXPECT_TRUE(IsUsageError(RunCommand(folder, Quoted(Tool) + " --align - " + Quoted(folder / "out.nef") + " <" +
                                                  Quoted(folder / "in.nef"))));
  EXPECT_TRUE(IsUsageError(RunCommand(folder, Quoted(Tool) + " --align " + Quoted(folder / "cells.chc") + " " +
                                                  Quoted(folder / "out.chc"))));
  EXPECT_TRUE(IsUsageError(RunCommand(folder, Quoted(Tool) + " --align --report " + Quoted(folder / "in.nef") + " -")));
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((folder / "pipe.nef").c_str(), 0600), 0);
  EXPECT_TRUE(IsUsageError(RunCommand(folder, Quoted(Tool) + " --align " + Quoted(folder / "pipe.nef") + " " +
                                                  Quoted(folder / "out.nef"))));
#endif
  std::filesystem::create_directory(folder.Path / "out");
  TCommandResult cut = RunCommand(folder, Quoted(Tool) + " --align --output-dir " + Quoted(folder / "out") + " " +
                                              Quoted(folder / "in.nef") + " " + Quoted(folder / "cut.nef"));
  EXPECT_EQ(cut.Exit, 1);
  EXPECT_NE(cut.Err.find("cut.nef"), std::string::npos) << cut.Err;
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path / "out"));
}

}  // namespace
