#include "efd/ReverseEfdFile.h"

#include <gtest/gtest.h>

#include <string>

#include "efd/CoefficientRow.h"
#include "tests/support/TextRun.h"

namespace {

TConverted Efd(std::string_view input) { return ConvertText(ReverseEfdFile, input); }

// A row as written: four values with b and d already negated.
std::string Row(const char* a, const char* b, const char* c, const char* d) {
  char text[80];
  std::snprintf(text, sizeof text, "%15s%15s%15s%15s\r\n", a, b, c, d);
  return text;
}

TEST(ReverseEfdFile, NegatesBAndDOfEveryRow) {
  TConverted converted = Efd("#HARMO 2\nleaf1\n1 0.5 0 -0.25\n-2.5 1e-3 3e10 -7\n");
  EXPECT_EQ(converted.Result, crDone);
  EXPECT_EQ(converted.Output, "#HARMO 2\r\nleaf1\r\n" +
                                  Row("1.0000000e+00", "-5.0000000e-01", "0.0000000e+00", "2.5000000e-01") +
                                  Row("-2.5000000e+00", "-1.0000000e-03", "3.0000000e+10", "7.0000000e+00"));
}

TEST(ReverseEfdFile, HeaderBlocks) {
  struct TCase {
    const char* Name;
    const char* Input;
    std::string Expected;
  };
  const std::string zeroRow = Row("0.0000000e+00", "-0.0000000e+00", "0.0000000e+00", "-0.0000000e+00");
  std::string twentyZeroRows;
  for (int i = 0; i < 20; ++i) twentyZeroRows += zeroRow;
  std::string twentyZeros;
  for (int i = 0; i < 80; ++i) twentyZeros += "0 ";

  const TCase cases[] = {
      {"no header: 20 harmonics", nullptr, "r\r\n" + twentyZeroRows},
      {"harmonics only", "#HARMO 1 r 0 0 0 0", "#HARMO 1\r\nr\r\n" + zeroRow},
      {"both", "#CONST 1 2.50 x -4 #HARMO 1 r 0 0 0 0", "#CONST 1 2.50 x -4\r\n#HARMO 1\r\nr\r\n" + zeroRow},
      {"count token copied as read", "#HARMO +01 r 0 0 0 0", "#HARMO +01\r\nr\r\n" + zeroRow},
      {"count 0: every token a name", "#HARMO 0 a 1.5 b", "#HARMO 0\r\na\r\n1.5\r\nb\r\n"},
      // Once past the header, "#CONST" is an ordinary name.
      {"harmonics before constants", "#HARMO 0 #CONST", "#HARMO 0\r\n#CONST\r\n"},
      {"empty file", "", ""},
      {"only white space", " \r\n\t\r\n", ""},
  };
  for (const TCase& c : cases) {
    TConverted converted = Efd(c.Input != nullptr ? c.Input : "r " + twentyZeros);
    EXPECT_EQ(converted.Result, crDone) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

TEST(ReverseEfdFile, ConstantsWithoutHarmonicsMeansTwentyRows) {
  std::string input = "#CONST a b c d first";
  for (int i = 0; i < 80; ++i) input += " 1";
  TConverted converted = Efd(input);
  EXPECT_EQ(converted.Result, crDone);
  std::string rows;
  for (int i = 0; i < 20; ++i) rows += Row("1.0000000e+00", "-1.0000000e+00", "1.0000000e+00", "-1.0000000e+00");
  EXPECT_EQ(converted.Output, "#CONST a b c d\r\nfirst\r\n" + rows);
}

TEST(ReverseEfdFile, SpecialValues) {
  TConverted converted = Efd(
      "#HARMO 4 r  0 -0 inf -Infinity  +INF -INF +NAN -NAN  nan NaN -nan INF  1.234567851 9.999999951 -1e-5 123456789");
  EXPECT_EQ(converted.Result, crDone);
  EXPECT_EQ(converted.Output,
            "#HARMO 4\r\nr\r\n" +
                // Zero negates to negative zero; infinities and not-a-numbers in
                // any case are written as this program writes them.
                Row("0.0000000e+00", "0.0000000e+00", "+INF", "+INF") + Row("+INF", "+INF", "+NAN", "+NAN") +
                Row("+NAN", "-NAN", "-NAN", "-INF") +
                // Eight significant digits, rounded as printf rounds the binary value.
                Row("1.2345679e+00", "-1.0000000e+01", "-1.0000000e-05", "-1.2345679e+08"));
}

TEST(ReverseEfdFile, FieldsThatWouldTouchGetOneSpace) {
  // A negative value with a three-digit exponent fills all 15 characters.
  TConverted converted = Efd("#HARMO 2 r  -1e-100 1e-100 -2.5e200 1e300   1e-100 -1e-100 1e100 -1e100");
  EXPECT_EQ(converted.Result, crDone);
  EXPECT_EQ(converted.Output, "#HARMO 2\r\nr\r\n"
                              "-1.0000000e-100 -1.0000000e-100 -2.5000000e+200 -1.0000000e+300\r\n"
                              " 1.0000000e-100 1.0000000e-100 1.0000000e+100 1.0000000e+100\r\n");
  // ...and so the output reads back as four numbers a row.
  TConverted back = Efd(converted.Output);
  EXPECT_EQ(back.Result, crDone);
  EXPECT_EQ(back.Output, "#HARMO 2\r\nr\r\n"
                         "-1.0000000e-100 1.0000000e-100 -2.5000000e+200 1.0000000e+300\r\n"
                         " 1.0000000e-100 -1.0000000e-100 1.0000000e+100 -1.0000000e+100\r\n");
}

TEST(ReverseEfdFile, LayoutOfTheInputDoesNotMatter) {
  const char* lineByLine = "#CONST 1 2 3 4\n#HARMO 2\nshell_01\n1 2 3 4\n5 6 7 8\nshell_02\n-1 -2 -3 -4\n0.5 0.25 0.125 1\n";
  const char* spread = "#CONST\r\n1 2\r\n3 4 #HARMO\n\n2 shell_01 1\n2\n3\n4 5 6\t7 8 shell_02 -1 -2 -3\n-4 0.5 0.25 0.125\f1";
  TConverted expected = Efd(lineByLine);
  TConverted actual = Efd(spread);
  EXPECT_EQ(expected.Result, crDone);
  EXPECT_EQ(actual.Result, crDone);
  EXPECT_EQ(actual.Output, expected.Output);
  EXPECT_NE(expected.Output.find("shell_02\r\n"), std::string::npos);
}

TEST(ReverseEfdFile, FormatErrorsKeepWhatWasWritten) {
  struct TCase {
    const char* Name;
    std::string Input;
    std::string Expected;
  };
  const std::string row = Row("1.0000000e+00", "-1.0000000e+00", "1.0000000e+00", "-1.0000000e+00");
  const TCase cases[] = {
      {"ends inside a row", "#HARMO 2 r 1 1 1 1 1 1 1", "#HARMO 2\r\nr\r\n" + row},
      {"ends after the name", "#HARMO 2 r", "#HARMO 2\r\nr\r\n"},
      {"second record", "#HARMO 1 r 1 1 1 1 s 1", "#HARMO 1\r\nr\r\n" + row + "s\r\n"},
      // The keywords are whole tokens, with case: "#harmo" is a record of 20 rows.
      {"keyword in other case", "#harmo 1 1 1 1", "#harmo\r\n" + row},
      // Header blocks cut short: nothing that was not read is written.
      {"ends inside the constants", "#CONST a b", "#CONST a b"},
      {"ends after #CONST", "#CONST", "#CONST"},
      {"ends after #HARMO", "#HARMO", "#HARMO"},
      {"ends after #HARMO with constants", "#CONST 1 2 3 4 #HARMO", "#CONST 1 2 3 4\r\n#HARMO"},
      // A token too long for the reader is a format error where it stands.
      {"long name", "#HARMO 1 r 1 1 1 1 " + std::string(256, 'n'), "#HARMO 1\r\nr\r\n" + row},
      {"long coefficient", "#HARMO 1 r 1 1 1 " + std::string(300, '1'), "#HARMO 1\r\nr\r\n"},
      {"long first token", std::string(256, '#') + " r", ""},
      {"long constant", "#CONST 1 " + std::string(256, 'c') + " 3 4", "#CONST 1"},
      {"long count", "#HARMO " + std::string(256, '9'), "#HARMO"},
      // A count that is no count: not even the keyword is written.
      {"negative count", "#HARMO -3 a b", ""},
      {"count that is a word", "#HARMO many a b", ""},
      {"count with a point", "#CONST 1 2 3 4 #HARMO 2.0 r", "#CONST 1 2 3 4\r\n"},
      {"count beyond 32 bits", "#HARMO 4294967297 r 1 1 1 1", ""},
      // A coefficient that is no number: nothing of its harmonic is written.
      {"a word for a coefficient", "#HARMO 2 r 1 1 1 1 1 x 1 1", "#HARMO 2\r\nr\r\n" + row},
      {"a name of two words", "#HARMO 1 leaf one 1 1 1 1", "#HARMO 1\r\nleaf\r\n"},
      {"text after a number", "#HARMO 1 r 1 1 1 1.0e+00x", "#HARMO 1\r\nr\r\n"},
      {"decimal comma", "#HARMO 1 r 1 1 1,5 1", "#HARMO 1\r\nr\r\n"},
      {"Fortran exponent", "#HARMO 1 r 1.5D+00 1 1 1", "#HARMO 1\r\nr\r\n"},
      {"hexadecimal", "#HARMO 1 r 1 0x1p3 1 1", "#HARMO 1\r\nr\r\n"},
      {"exponent without digits", "#HARMO 1 r 1 1 1e 1", "#HARMO 1\r\nr\r\n"},
      {"a row in written form, then a word", "#HARMO 2 r\r\n" + row + "  1.0000000e+00 b c d\r\n",
       "#HARMO 2\r\nr\r\n" + Row("1.0000000e+00", "1.0000000e+00", "1.0000000e+00", "1.0000000e+00")},
  };
  for (const TCase& c : cases) {
    TConverted converted = Efd(c.Input);
    EXPECT_EQ(converted.Result, crCoefficientsMissing) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

// What contourflip tells of a word where a number must stand: files written
// by other programs, one mistake each.
TEST(ReverseEfdFile, SaysWhichTokenItCouldNotTakeAndWhy) {
  struct TCase {
    const char* Name;
    std::string Input;
    const char* Token;
    const char* Expected;  // a part of it
    const char* Note;      // a part of it, or "" for none
  };
  std::string noHarmonics;  // records of 2 harmonics, without a #HARMO line
  for (int i = 0; i < 9; ++i) noHarmonics += "s" + std::to_string(i) + "\n1 0 0 1\n0.25 0 0 0.25\n";
  const TCase cases[] = {
      {"a name of six words", "#HARMO 1\na b c d e f\n 1.0 0.5 0.25 0.125\n", "b", "coefficient a of harmonic 1 of 1",
       "a record's name is one word"},
      {"no #HARMO line", noHarmonics, "s1", "coefficient a of harmonic 3 of 20",
       "no #HARMO line, so 20 harmonics were assumed"},
      {"both", "a b\n1 0 0 1\n", "b", "coefficient a of harmonic 1 of 20", "goes on after it; the file has no #HARMO line"},
      {"a word on a later line", "#HARMO 2\nr\n1 0 0 1\n0.5 x 0 0\n", "x", "coefficient b of harmonic 2 of 2", ""},
      // On the name's line but not right after the name: a value gone wrong.
      {"a word within a record on one line", "#HARMO 1\nr 1 n/a 0 1\n", "n/a", "coefficient b of harmonic 1 of 1", ""},
      {"a count that is no count", "#HARMO 2.0\nr\n", "2.0", "count of harmonics (a whole number from 0 to 2147483647)",
       ""},
  };
  for (const TCase& c : cases) {
    TMemoryInput input(c.Input);
    TTokenReader reader(input);
    TStringSink sink;
    TOutputFile output(sink);
    EXPECT_EQ(ReverseEfdFile(reader, output), crCoefficientsMissing) << c.Name;
    EXPECT_EQ(reader.Rejected(), c.Token) << c.Name;
    EXPECT_NE(reader.Expected().find(c.Expected), std::string_view::npos) << c.Name << ": " << reader.Expected();
    if (*c.Note == '\0')
      EXPECT_EQ(reader.Note(), "") << c.Name;
    else
      EXPECT_NE(reader.Note().find(c.Note), std::string_view::npos) << c.Name << ": " << reader.Note();
  }
}

TEST(ReverseEfdFile, ConvertingTwiceGivesBackTheValues) {
  const char* input =
      "#CONST 512 512 0 1\n#HARMO 3\n"
      "a 1.0 0.0 0.0 0.5\n-0.0123456789 0.3 7e-5 -8.5e-3\n1e-200 -1e-200 3.25e150 -4.5e-150\n"
      "b -0.999999999 1.00000006 2 3\n0 0 0 0\n+INF -INF +NAN -NAN\n";
  TConverted once = Efd(input);
  TConverted twice = Efd(once.Output);
  TConverted thrice = Efd(twice.Output);
  ASSERT_EQ(once.Result, crDone);
  ASSERT_EQ(twice.Result, crDone);
  // Twice: the input's values rounded to eight digits; a third time is the first again.
  EXPECT_EQ(thrice.Output, once.Output);
  EXPECT_NE(twice.Output, once.Output);
  EXPECT_NE(twice.Output.find(" -1.2345679e-02  3.0000000e-01"), std::string::npos) << twice.Output;
  EXPECT_NE(twice.Output.find(Row("-1.0000000e+00", "1.0000001e+00", "2.0000000e+00", "3.0000000e+00")),
            std::string::npos);
}

TEST(FormatCoefficientRow, MatchesPrintfOnOrdinaryValues) {
  const double rows[][4] = {
      {0.5, -0.25, 1.0 / 3.0, -2.0 / 3.0},
      {1e-5, 9.99999995e-1, 123456789.0, -0.000123456785},
      {5e-324, -2.2250738585072014e-308, 1.7976931348623157e308, -1e99},
  };
  for (const auto& row : rows) {
    char expected[80];
    int length = std::snprintf(expected, sizeof expected, "%15.7e%15.7e%15.7e%15.7e", row[0], row[1], row[2], row[3]);
    char actual[CoefficientRowCapacity];
    std::size_t written = FormatCoefficientRow(row, actual);
    // Only a field of 15 characters after the first gets a space more.
    int touching = 0;
    for (int i = 1; i < 4; ++i) {
      char field[32];
      touching += std::snprintf(field, sizeof field, "%.7e", row[i]) >= 15;
    }
    EXPECT_EQ(written, static_cast<std::size_t>(length + touching));
    if (touching == 0) {
      EXPECT_EQ(std::string(actual, written), std::string(expected, length));
    }
  }
}

}  // namespace
