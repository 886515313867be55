#include "chain/ChainOrientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chain/ReverseChainFile.h"
#include "tests/support/TextRun.h"

namespace {

std::vector<std::int16_t> Reversed(std::vector<std::int16_t> codes) {
  std::reverse(codes.begin(), codes.end());
  for (std::int16_t& code : codes) code = static_cast<std::int16_t>(code ^ 4);  // the opposite direction
  return codes;
}

TEST(ChainShape, HandComputedShapes) {
  struct TCase {
    const char* Name;
    std::vector<std::int16_t> Codes;
    std::int64_t TwiceArea;
    bool Closed;
  };
  const TCase cases[] = {
      {"unit square ccw", {0, 2, 4, 6}, 2, true},
      {"unit square cw", {0, 6, 4, 2}, -2, true},
      {"unit square ccw from another corner", {4, 6, 0, 2}, 2, true},
      // (0,0) (1,1) (2,0) and back along the bottom: base 2, height 1.
      {"triangle cw", {1, 7, 4, 4}, -2, true},
      // A 2 by 2 square without its top right quarter.
      {"L shape ccw", {0, 0, 2, 4, 2, 4, 6, 6}, 6, true},
      {"diamond ccw", {1, 3, 5, 7}, 4, true},
      // A square turning left, then one turning right: the areas cancel.
      {"figure eight", {0, 2, 4, 6, 4, 2, 0, 6}, 0, true},
      {"there and back", {0, 0, 4, 4}, 0, true},
      {"empty chain", {}, 0, true},
      // Closed back to the start: the triangle (0,0) (2,0) (2,1).
      {"open ccw", {0, 0, 2}, 2, false},
      {"open straight", {0, 0, 0}, 0, false},
  };
  for (const TCase& c : cases) {
    TChainShape shape = ChainShape(c.Codes);
    EXPECT_TRUE(shape.Valid) << c.Name;
    EXPECT_EQ(shape.TwiceArea, c.TwiceArea) << c.Name;
    EXPECT_EQ(shape.Closed, c.Closed) << c.Name;
    TChainShape reversed = ChainShape(Reversed(c.Codes));
    EXPECT_EQ(reversed.TwiceArea, -c.TwiceArea) << c.Name;
    EXPECT_EQ(reversed.Closed, c.Closed) << c.Name;
  }
}

TEST(ChainShape, CodesOutsideTheEightDirectionsAreInvalid) {
  const std::vector<std::int16_t> chains[] = {{0, 2, 8, 6}, {-3}, {0, 2, 4, 6, -2}, {32767}};
  for (const auto& codes : chains) EXPECT_FALSE(ChainShape(codes).Valid) << codes.size();
}

TEST(ChainShape, TheLongestChainStaysExact) {
  // A 2499 by 2500 rectangle: 9998 codes, area 6247500.
  std::vector<std::int16_t> codes;
  codes.insert(codes.end(), 2499, 0);
  codes.insert(codes.end(), 2500, 2);
  codes.insert(codes.end(), 2499, 4);
  codes.insert(codes.end(), 2500, 6);
  ASSERT_LE(codes.size(), chain::MaxCodes);
  TChainShape shape = ChainShape(codes);
  EXPECT_EQ(shape.TwiceArea, 2 * 2499 * 2500);
  EXPECT_TRUE(shape.Closed);
  EXPECT_EQ(ChainShape(Reversed(codes)).TwiceArea, -2 * 2499 * 2500);
}

struct TOriented : TConverted {
  std::vector<std::string> Names;
  std::vector<TChainShape> Shapes;
};

// Calls decide with each record it is told of.
class TChoice final : public chain::Transform {
public:
  TChoice(TOriented& oriented, const std::function<bool(const TChainShape&)>& decide)
      : Oriented(oriented), Decide(decide) {}
  bool Reverse(std::string_view name, std::span<const std::int16_t> codes) override {
    Oriented.Names.emplace_back(name);
    Oriented.Shapes.push_back(ChainShape(codes));
    return Decide(Oriented.Shapes.back());
  }

private:
  TOriented& Oriented;
  const std::function<bool(const TChainShape&)>& Decide;
};

TOriented Orient(std::string_view input, const std::function<bool(const TChainShape&)>& reverse,
                 bool write = true) {
  TOriented oriented;
  TChoice choice(oriented, reverse);
  static_cast<TConverted&>(oriented) = RunRecords<chain::Transform>(
      [](TTokenReader& reader, TOutputFile* output, chain::Transform& transform) {
        return chain::ConvertRecords(reader, output, transform, chain::MaxCodes);
      },
      choice, input, write);
  return oriented;
}

std::string LongChain(int codes) {
  std::string text = "long 1 2 3 4";
  for (int i = 0; i < codes; ++i) text += " 1";
  return text + " -1\n";
}

// Inputs that exercise the reader and writer: records across lines, codes
// spelled otherwise, each format error after good records.
const std::string WriterInputs[] = {
    "sq 10 20\n5 5 0 2\n4 6 -1\nodd 1 2 3 4 +3 07 -01 last a b c d -1",
    "ok 1 2 3 4 0 -1 odd 1 2 3 4 1 8 -1",
    "e 1 2 3 4 -1\n",
    "ok 1 2 3 4 0 -1 cut 1 2",
    "ok 1 2 3 4 0 -1 cut 1 2 3 4 0 1",
    LongChain(9999),
    "ok 1 2 3 4 0 -1 " + LongChain(10000),
    "",
};

TEST(ChainRecords, ReversingEveryRecordWritesWhatTheReversalWrites) {
  for (const std::string& input : WriterInputs) {
    TConverted reversed = ConvertText(ReverseChainFile, input);
    TOriented oriented = Orient(input, [](const TChainShape&) { return true; });
    EXPECT_EQ(oriented.Result, reversed.Result) << input.substr(0, 60);
    EXPECT_EQ(oriented.Output, reversed.Output) << input.substr(0, 60);
  }
}

TEST(ChainRecords, KeepingEveryRecordWritesItsCodesAsRead) {
  TOriented kept = Orient(WriterInputs[0], [](const TChainShape&) { return false; });
  EXPECT_EQ(kept.Result, crDone);
  EXPECT_EQ(kept.Output,
            "sq 10 20 5 5 0 2 4 6 -1\r\n"
            "odd 1 2 3 4 3 7 -1\r\n"
            "last a b c d -1\r\n");
}

TEST(ChainRecords, ChoosesRecordByRecord) {
  const std::string input = "ccw 0 0 0 0 0 2 4 6 -1\ncw 0 0 0 0 0 6 4 2 -1\nopen 0 0 0 0 0 0 2 -1\n";
  TOriented oriented = Orient(input, [](const TChainShape& shape) { return shape.Valid && shape.TwiceArea < 0; });
  EXPECT_EQ(oriented.Result, crDone);
  EXPECT_EQ(oriented.Names, (std::vector<std::string>{"ccw", "cw", "open"}));
  ASSERT_EQ(oriented.Shapes.size(), 3u);
  EXPECT_EQ(oriented.Shapes[1].TwiceArea, -2);
  EXPECT_FALSE(oriented.Shapes[2].Closed);
  EXPECT_EQ(oriented.Output,
            "ccw 0 0 0 0 0 2 4 6 -1\r\n"
            "cw 0 0 0 0 6 0 2 4 -1\r\n"
            "open 0 0 0 0 0 0 2 -1\r\n");

  TOriented read = Orient(input, [](const TChainShape&) { return true; }, false);
  EXPECT_EQ(read.Result, crDone);
  EXPECT_EQ(read.Names, oriented.Names);
  EXPECT_EQ(read.Output, "");
}

}  // namespace
