/*
 * Checks a conversion that reads named records with rows of four coefficients, negates the second
 * and fourth value of each row, and writes the rows in 15-character columns with CR LF line ends.
 * Inputs go through Efd where the result and the output are enough, and through RunPass where the
 * reader's line number, rejected text and wanted text are checked too. Expected rows are built by
 * Row from numbers already spelled out with their new signs, so the tests do not repeat the
 * arithmetic they check. The last test calls FormatCoefficientRow directly and holds it against
 * snprintf.
 */
#include "efd/ReverseEfdFile.h"

#include <gtest/gtest.h>

#include <string>

#include "efd/CoefficientRow.h"
#include "tests/support/TextRun.h"

namespace {

TConverted Efd(std::string_view input) { return ConvertText(ReverseEfdFile, input); }

// A row as written: four values with b and d already negated.
std::string Row(const char* a, const char* b, const char* c, const char* d) {
  // Four fields of 15, CR LF and the closing NUL take 63 bytes. %15s pads but does not cut, and it
  // puts no space between fields that fill their width, so Row suits only values shorter than 15
  // characters after the first.
  char text[80];
  std::snprintf(text, sizeof text, "%15s%15s%15s%15s\r\n", a, b, c, d);
  return text;
}

TEST(ReverseEfdFile, NegatesBAndDOfEveryRow) {
  // The input has bare LF line ends and short number forms; the output has CR LF and one fixed
  // form. In the first row b goes from 0.5 to -5.0000000e-01 and d from -0.25 to 2.5000000e-01,
  // while a and c keep their signs.
  TConverted converted = Efd("#HARMO 2\nleaf1\n1 0.5 0 -0.25\n-2.5 1e-3 3e10 -7\n");
  EXPECT_EQ(converted.Result, crDone);
  EXPECT_EQ(converted.Output, "#HARMO 2\r\nleaf1\r\n" +
                                  Row("1.0000000e+00", "-5.0000000e-01", "0.0000000e+00", "2.5000000e-01") +
                                  Row("-2.5000000e+00", "-1.0000000e-03", "3.0000000e+10", "7.0000000e+00"));
}

TEST(ReverseEfdFile, HeaderBlocks) {
  struct TCase {
    const char* Name;
    std::string Input;
    std::string Expected;
  };
  // Negating a positive zero gives negative zero, and printf shows its sign, so b and d of a row
  // of zeros come out as -0.0000000e+00.
  const std::string zeroRow = Row("0.0000000e+00", "-0.0000000e+00", "0.0000000e+00", "-0.0000000e+00");
  std::string twentyZeroRows;
  std::string twentyZeroLines;
  for (int i = 0; i < 20; ++i) {
    twentyZeroRows += zeroRow;
    twentyZeroLines += "0 0 0 0\n";
  }

  // The cases fix what is kept of each header line. #CONST values are not parsed, as "x" passes,
  // but the white space between them becomes one blank; a remark keeps its inner spaces and loses
  // only those at its ends. A byte-order mark is not written back. With #HARMO 0 no line is a row,
  // so "1.5" is a name.
  const TCase cases[] = {
      {"no header: the rows that follow", "r\n" + twentyZeroLines, "r\r\n" + twentyZeroRows},
      {"harmonics only", "#HARMO 1\nr\n0 0 0 0", "#HARMO 1\r\nr\r\n" + zeroRow},
      {"both", "#CONST 1 1 1 0\n#HARMO 1\nr\n0 0 0 0", "#CONST 1 1 1 0\r\n#HARMO 1\r\nr\r\n" + zeroRow},
      {"constants copied as read", "#CONST  512\t512 x -4 \n#HARMO 1\nr\n0 0 0 0",
       "#CONST 512 512 x -4\r\n#HARMO 1\r\nr\r\n" + zeroRow},
      {"count token copied as read", "#HARMO +01\nr\n0 0 0 0", "#HARMO +01\r\nr\r\n" + zeroRow},
      {"count 0: every line a name", "#HARMO 0\na\n1.5\nb c", "#HARMO 0\r\na\r\n1.5\r\nb c\r\n"},
      {"harmonics before constants", "#HARMO 0\n#CONST 1 1 1 0\n", "#HARMO 0\r\n#CONST 1 1 1 0\r\n"},
      // Lines of remarks before the first record stay where they stand.
      {"remarks", "# traced by hand\r\n#CONST 1 1 1 0\n#  scale 600 dpi \n#HARMO 1\nr\n0 0 0 0",
       "# traced by hand\r\n#CONST 1 1 1 0\r\n#  scale 600 dpi\r\n#HARMO 1\r\nr\r\n" + zeroRow},
      // The keywords are whole words, with case: "#harmo" is a remark.
      {"keyword in other case", "#harmo 1\n#HARMO 0\n", "#harmo 1\r\n#HARMO 0\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF#HARMO 1\nr\n0 0 0 0", "#HARMO 1\r\nr\r\n" + zeroRow},
      {"a byte-order mark before a name", "\xEF\xBB\xBFr\n0 0 0 0", "r\r\n" + zeroRow},
      {"empty file", "", ""},
      {"only white space", " \r\n\t\r\n", ""},
  };
  for (const TCase& c : cases) {
    TConverted converted = Efd(c.Input);
    EXPECT_EQ(converted.Result, crDone) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

// A record is a line that is its name and a line of four numbers for each
// harmonic: names hold any words, numbers among them, and are written back
// as they were read.
TEST(ReverseEfdFile, NamesAreLines) {
  struct TCase {
    const char* Name;
    std::string Input;
    std::string Expected;
  };
  const std::string row = Row("1.0000000e+00", "-5.0000000e-01", "0.0000000e+00", "2.5000000e-01");
  // A plain pointer, so the tables wrap it as std::string(rowLine) wherever it would otherwise be
  // added to a string literal: two pointers cannot be added.
  const char* rowLine = "1 0.5 0 -0.25\n";
  std::string numbered;  // specimen numbers as names, records of two rows, no #HARMO
  std::string numberedOut;
  // Gives "1", row, row, "2", row, row and so on up to 9. With no #HARMO to count rows, a name
  // made of one number must still be told from a row, which has four.
  for (int i = 1; i <= 9; ++i) {
    numbered += std::to_string(i) + "\n" + rowLine + rowLine;
    numberedOut += std::to_string(i) + "\r\n" + row + row;
  }
  // Exactly at the limit, which must still be accepted; the table of format errors uses one
  // character more and expects a failure.
  const std::string longest(TTokenReader::MaxLineLength, 'n');
  // Where #HARMO gives a count, the place of a line decides what it is, so "5" or "1 2 3 4 5" can
  // be a name. Without it, a line of four numbers continues the record and another line starts the
  // next one, so records may differ in their number of rows. Blank lines count as neither.
  const TCase cases[] = {
      {"words and spaces", "#HARMO 1\nQuercus robur 01\n" + std::string(rowLine),
       "#HARMO 1\r\nQuercus robur 01\r\n" + row},
      {"white space inside kept, around dropped", "#HARMO 1\n  leaf\t 03  \r\n" + std::string(rowLine),
       "#HARMO 1\r\nleaf\t 03\r\n" + row},
      {"a date", "#HARMO 1\n2024 03 01\n" + std::string(rowLine), "#HARMO 1\r\n2024 03 01\r\n" + row},
      {"one number", "#HARMO 1\n5\n" + std::string(rowLine), "#HARMO 1\r\n5\r\n" + row},
      {"five numbers", "#HARMO 1\n1 2 3 4 5\n" + std::string(rowLine), "#HARMO 1\r\n1 2 3 4 5\r\n" + row},
      {"numbers without #HARMO", numbered, numberedOut},
      {"records of their own rows without #HARMO", "a\n" + std::string(rowLine) + "b c\n" + rowLine + rowLine,
       "a\r\n" + row + "b c\r\n" + row + row},
      {"a blank line among rows without #HARMO", "a\n" + std::string(rowLine) + "\r\n\n" + rowLine + "b\n" + rowLine,
       "a\r\n" + row + row + "b\r\n" + row},
      {"blank lines anywhere", "\n#HARMO 1\n\n\nleaf 1\n \t\n" + std::string(rowLine) + "\n",
       "#HARMO 1\r\nleaf 1\r\n" + row},
      {"the longest name", "#HARMO 1\n" + longest + "\n" + rowLine, "#HARMO 1\r\n" + longest + "\r\n" + row},
      {"a row line of many characters", "#HARMO 1\nr\n1.0000000000000000000000000\t0.50000000000000000000000  0 "
                                        "-0.2500000000000000000000\n", "#HARMO 1\r\nr\r\n" + row},
      {"a '#' after the first record is a name", "a\n" + std::string(rowLine) + "#b\n" + rowLine,
       "a\r\n" + row + "#b\r\n" + row},
  };
  for (const TCase& c : cases) {
    TConverted converted = Efd(c.Input);
    EXPECT_EQ(converted.Result, crDone) << c.Name;
    EXPECT_EQ(converted.Output, c.Expected) << c.Name;
  }
}

TEST(ReverseEfdFile, SpecialValues) {
  // The last line has no line end and must still be read as a full row. Its second value,
  // 9.999999951, rounds up through all its digits at seven decimals, so the exponent grows by one
  // and it is written as -1.0000000e+01.
  TConverted converted = Efd("#HARMO 4\nr\n0 -0 inf -Infinity\n+INF -INF +NAN -NAN\nnan NaN -nan INF\n"
                             "1.234567851 9.999999951 -1e-5 123456789");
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

// Sign, digit, point, seven decimals and "e-100" make 15 characters, leaving no padding. Two such
// fields side by side would read as one word, "-1.0000000e-100-1.0000000e-100". A field that
// starts the line needs no space, and a positive value of this size has 14 characters, so padding
// already parts it.
TEST(ReverseEfdFile, FieldsThatWouldTouchGetOneSpace) {
  // A negative value with a three-digit exponent fills all 15 characters.
  TConverted converted = Efd("#HARMO 2\nr\n-1e-100 1e-100 -2.5e200 1e300\n1e-100 -1e-100 1e100 -1e100");
  EXPECT_EQ(converted.Result, crDone);
  EXPECT_EQ(converted.Output, "#HARMO 2\r\nr\r\n"
                              "-1.0000000e-100 -1.0000000e-100 -2.5000000e+200 -1.0000000e+300\r\n"
                              " 1.0000000e-100 1.0000000e-100 1.0000000e+100 1.0000000e+100\r\n");
  // ...and so the output reads back as four numbers a row.
  TConverted back = Efd(converted.Output);
  // The second pass negates b and d again, so the signs of the first input return: 1e-100 became
  // -1.0000000e-100 and is now 1.0000000e-100.
  EXPECT_EQ(back.Result, crDone);
  EXPECT_EQ(back.Output, "#HARMO 2\r\nr\r\n"
                         "-1.0000000e-100 1.0000000e-100 -2.5000000e+200 1.0000000e+300\r\n"
                         " 1.0000000e-100 -1.0000000e-100 1.0000000e+100 -1.0000000e+100\r\n");
}

// A line that is not what its place wants ends the run with what came
// before it written, and the reader says which line, what it held and what
// was wanted there.
TEST(ReverseEfdFile, FormatErrorsKeepWhatWasWrittenAndSayWhichLine) {
  struct TCase {
    const char* Name;
    std::string Input;
    std::string Output;
    // The last line read, counted from 1 with blank lines included. When the input ends too early
    // it stays at the last line that held text.
    long Line;
    std::string Found;     // the text the reader rejected ("" at the input's end)
    const char* Expected;  // a part of what was wanted
    const char* Note;      // a part of the note on it
  };
  const std::string row = Row("1.0000000e+00", "-1.0000000e+00", "1.0000000e+00", "-1.0000000e+00");
  const std::string rowLine = "1 1 1 1\n";
  std::string emptyNames = "#CONST 1 1 1 0\n#HARMO 2\n";  // as a tool writes names left empty
  for (int i = 0; i < 3; ++i) emptyNames += "\n  1.0e+00  0.0e+00  0.0e+00  5.0e-01\n  1.0e-01  0.0e+00  0.0e+00  0.0e+00\n";
  // Stops after "(harmonic " so that it matches both forms of the message, "(harmonic 1 of 2)"
  // when #HARMO gives the count and "(harmonic 1)" when it does not.
  const char* rowWanted = "a row of four coefficients (harmonic ";
  std::string forty;
  // Forty numbers of 13 characters with single blanks between them make 559 characters. The
  // rejected text is cut to 60 and "..." is added, yet the note must still count all 40 numbers.
  for (int i = 0; i < 40; ++i) forty += i == 0 ? "1.0000000e+00" : " 1.0000000e+00";
  const char* nameWanted = "a record's name";
  // A written row is 60 characters and CR LF, so substr(0, 60) takes off the line end and
  // substr(2, 58) also the two blanks that pad the first field. With " 5" added, that rejected
  // text is exactly 60 characters and is shown without "...". The count 4294967297 is 2^32 + 1,
  // which would pass as 1 if it were cut to 32 bits.
  const TCase cases[] = {
      // Records
      {"three numbers for a row", "#HARMO 2\nr\n" + rowLine + "1 1 1\n", "#HARMO 2\r\nr\r\n" + row, 4, "1 1 1",
       "a row of four coefficients (harmonic 2 of 2)", "the line holds 3 numbers"},
      {"five numbers for a row", "#HARMO 1\nr\n1 1 1 1 1\n", "#HARMO 1\r\nr\r\n", 3, "1 1 1 1 1", rowWanted,
       "5 numbers"},
      {"a row spread over two lines", "#HARMO 1\nr\n1 1\n1 1\n", "#HARMO 1\r\nr\r\n", 3, "1 1", rowWanted,
       "2 numbers"},
      {"a name and its row on one line", "#HARMO 1\nr 1 1 1 1\n", "#HARMO 1\r\nr 1 1 1 1\r\n", 2, "", "", ""},
      {"a word for a coefficient", "#HARMO 2\nr\n" + rowLine + "1 x 1 1\n", "#HARMO 2\r\nr\r\n" + row, 4, "1 x 1 1",
       rowWanted, "\"x\" is no number"},
      {"fewer rows than #HARMO", "#HARMO 2\nr\n" + rowLine + "s\n" + rowLine + rowLine, "#HARMO 2\r\nr\r\n" + row, 4,
       "s", "(harmonic 2 of 2)", "\"s\" is no number"},
      {"more rows than #HARMO", "#HARMO 1\nr\n" + rowLine + rowLine + "s\n" + rowLine, "#HARMO 1\r\nr\r\n" + row, 4,
       "1 1 1 1", nameWanted, "a row more than #HARMO 1 gives"},
      {"names left empty", emptyNames, "#CONST 1 1 1 0\r\n#HARMO 2\r\n", 4, "1.0e+00  0.0e+00  0.0e+00  5.0e-01",
       nameWanted, "name line is empty"},
      {"a first name left empty, no #HARMO", "\n" + rowLine, "", 2, "1 1 1 1", nameWanted,
       "name line is empty or missing"},
      {"a name with no rows, no #HARMO", "a\nb c\n" + rowLine, "a\r\n", 2, "b c", "(harmonic 1)",
       "a record has at least one row"},
      {"the input ends after a name, no #HARMO", "a\n" + rowLine + "b\n", "a\r\n" + row + "b\r\n", 3, "", "", ""},
      {"the input ends after the name", "#HARMO 2\nr", "#HARMO 2\r\nr\r\n", 2, "", "", ""},
      {"the input ends inside the rows", "#HARMO 2\nr\n" + rowLine, "#HARMO 2\r\nr\r\n" + row, 3, "", "", ""},
      {"a name line too long", "#HARMO 0\na\n" + std::string(TTokenReader::MaxLineLength + 1, 'n'),
       "#HARMO 0\r\na\r\n", 3, std::string(60, 'n') + "...", nameWanted, "longer than 4096 characters"},
      {"a line of forty numbers", "#HARMO 1\nr\n" + forty + "\n", "#HARMO 1\r\nr\r\n", 3, forty.substr(0, 60) + "...",
       rowWanted, "the line holds 40 numbers"},
      {"text after a number", "#HARMO 1\nr\n1 1 1 1.0e+00x\n", "#HARMO 1\r\nr\r\n", 3, "1 1 1 1.0e+00x", rowWanted,
       "\"1.0e+00x\" is no number"},
      {"decimal comma", "#HARMO 1\nr\n1 1 1,5 1\n", "#HARMO 1\r\nr\r\n", 3, "1 1 1,5 1", rowWanted, "\"1,5\""},
      {"Fortran exponent", "#HARMO 1\nr\n1.5D+00 1 1 1\n", "#HARMO 1\r\nr\r\n", 3, "1.5D+00 1 1 1", rowWanted,
       "\"1.5D+00\""},
      {"hexadecimal", "#HARMO 1\nr\n1 0x1p3 1 1\n", "#HARMO 1\r\nr\r\n", 3, "1 0x1p3 1 1", rowWanted, "\"0x1p3\""},
      {"a row in written form, then a word", "#HARMO 2\r\nr\r\n" + row + "  1.0000000e+00 b c d\r\n",
       "#HARMO 2\r\nr\r\n" + Row("1.0000000e+00", "1.0000000e+00", "1.0000000e+00", "1.0000000e+00"), 4,
       "1.0000000e+00 b c d", rowWanted, "\"b\" is no number"},
      {"a row in written form, then a fifth number", "#HARMO 1\r\nr\r\n" + row.substr(0, 60) + " 5\r\n",
       "#HARMO 1\r\nr\r\n", 3, row.substr(2, 58) + " 5", rowWanted, "5 numbers"},
      // Header lines: each whole on its line, each once
      {"constants spread over lines", "#CONST 1 1\n1 0\n#HARMO 1\n", "", 1, "#CONST 1 1",
       "a #CONST line of four constants", "2 values after #CONST"},
      {"a count on the next line", "#HARMO\n1\nr\n" + rowLine, "", 1, "#HARMO", "a #HARMO line of one count",
       "0 values after #HARMO"},
      {"a header and a record on one line", "#HARMO 1 r 1 1 1 1", "", 1, "#HARMO 1 r 1 1 1 1", "a #HARMO line of one count",
       "6 values"},
      {"a second #HARMO", "#HARMO 1\n#CONST 1 1 1 0\n#HARMO 2\n", "#HARMO 1\r\n#CONST 1 1 1 0\r\n", 3, "#HARMO 2",
       "a #HARMO line of one count", "a #HARMO line already"},
      // A count that is no count: not even the keyword is written.
      {"negative count", "#HARMO -3\na\n", "", 1, "-3", "a count of harmonics", ""},
      {"count that is a word", "#HARMO many\na\n", "", 1, "many", "a count of harmonics", ""},
      {"count with a point", "#CONST 1 2 3 4\n#HARMO 2.0\nr", "#CONST 1 2 3 4\r\n", 2, "2.0",
       "a count of harmonics (a whole number from 0 to 2147483647)", ""},
      {"count beyond 32 bits", "#HARMO 4294967297\nr\n" + rowLine, "", 1, "4294967297", "a count of harmonics", ""},
  };
  for (const TCase& c : cases) {
    // RunPass is used here because the checks need the reader's state after the failure, not just
    // the result and the output.
    TPassResult pass = RunPass(ReverseEfdFile, c.Input);
    // One result code stands for every format error, in headers, names and rows alike; only the
    // line and the texts checked below tell them apart.
    EXPECT_EQ(pass.Result, crCoefficientsMissing) << c.Name;
    EXPECT_EQ(pass.Output, c.Output) << c.Name;
    EXPECT_EQ(pass.Line, c.Line) << c.Name;
    EXPECT_EQ(pass.Rejected, c.Found) << c.Name;
    // Only a part of the message is compared, so its other wording can change freely. The message
    // is printed on failure because the compared values are mere positions.
    EXPECT_NE(pass.Expected.find(c.Expected), std::string::npos) << c.Name << ": " << pass.Expected;
    // The note is part of the same message as what was wanted. A case with an empty Note passes
    // this check whatever the message says.
    EXPECT_NE(pass.Expected.find(c.Note), std::string::npos) << c.Name << ": " << pass.Expected;
  }
}

TEST(ReverseEfdFile, ConvertingTwiceGivesBackTheValues) {
  // Holds values with more than eight digits, three-digit exponents, zeros, infinities and
  // not-a-numbers, since each takes its own way through reading and writing and must survive being
  // read back.
  const char* input =
      "#CONST 1 1 1 0\n#HARMO 3\n"
      "a\n1.0 0.0 0.0 0.5\n-0.0123456789 0.3 7e-5 -8.5e-3\n1e-200 -1e-200 3.25e150 -4.5e-150\n"
      "b\n-0.999999999 1.00000006 2 3\n0 0 0 0\n+INF -INF +NAN -NAN\n";
  // Each pass reads the output of the one before. Rounding happens in the first pass; after that
  // eight digits are read and written as the same eight, so later passes change only signs.
  TConverted once = Efd(input);
  TConverted twice = Efd(once.Output);
  TConverted thrice = Efd(twice.Output);
  // Asserted rather than expected: a run that stopped early would leave partial output, and
  // comparing it would say little.
  ASSERT_EQ(once.Result, crDone);
  ASSERT_EQ(twice.Result, crDone);
  // Twice: the input's values rounded to eight digits; a third time is the first again.
  EXPECT_EQ(thrice.Output, once.Output);
  // Guards against a pass that changes nothing, which would also make the first and third outputs
  // equal. Here d of the first row is -0.5 after one pass and 0.5 after two.
  EXPECT_NE(twice.Output, once.Output);
  // -0.0123456789 rounds to -1.2345679e-02. The leading blank and the two between the values are
  // padding to 15 characters.
  EXPECT_NE(twice.Output.find(" -1.2345679e-02  3.0000000e-01"), std::string::npos) << twice.Output;
  // Rounding can carry through all digits, as -0.999999999 becomes -1.0000000e+00, or just reach
  // the last one, as 1.00000006 becomes 1.0000001e+00.
  EXPECT_NE(twice.Output.find(Row("-1.0000000e+00", "1.0000001e+00", "2.0000000e+00", "3.0000000e+00")),
            std::string::npos);
}

TEST(FormatCoefficientRow, MatchesPrintfOnOrdinaryValues) {
  // The second row has values close to halfway between two roundings, such as 9.99999995e-1, where
  // the exact binary value decides the last digit. The third has the smallest and the largest
  // doubles, whose exponents have three digits. No sign is changed here: the function only
  // formats.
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
    // Starts at the second field, since the first has nothing before it to touch.
    for (int i = 1; i < 4; ++i) {
      char field[32];
      touching += std::snprintf(field, sizeof field, "%.7e", row[i]) >= 15;
    }
    // In the third row only -2.2250739e-308 fills 15 characters, so 60 from snprintf and one extra
    // space give 61.
    EXPECT_EQ(written, static_cast<std::size_t>(length + touching));
    // The text from snprintf lacks the extra space, so a row with touching fields is checked by
    // its length alone.
    if (touching == 0) {
      // Both strings are built with their lengths, so the comparison needs no closing NUL in the
      // formatted row.
      EXPECT_EQ(std::string(actual, written), std::string(expected, length));
    }
  }
}

}  // namespace
