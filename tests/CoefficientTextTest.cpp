#include "efd/CoefficientText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <cstdint>
#include <string>

#include "tests/support/EfdFates.h"
#include "efd/EfdOrientation.h"
#include "tests/support/FastAsExact.h"
#include "efd/ReverseEfdFile.h"

namespace {

TEST(IsWrittenForm, TellsTheRowFormatsOwnTextFromAnyOther) {
  struct TCase {
    const char* Token;
    bool Written;
  };
  const TCase cases[] = {
      {"1.0000000e+00", true},
      {"-4.9377383e-02", true},
      {"9.9999999e+99", true},
      {"-1.0000000e-99", true},
      {"0.0000000e+00", true},
      {"-0.0000000e+00", true},
      // printf never writes these for the value they read as.
      {"1.0000000e-00", false},
      {"0.0000000e-00", false},
      {"0.0000000e+05", false},
      {"0.1234567e+00", false},
      {"+1.0000000e+00", false},
      {"1.0000000E+00", false},
      {"1.00000000e+00", false},
      {"1.000000e+00", false},
      {"1.0000000e+0", false},
      // Three-digit exponents: fields that may fill all 15 characters.
      {"1.0000000e+100", false},
      {"-1.0000000e-100", false},
      // Near misses of the shape.
      {"1,0000000e+00", false},
      {"1.000a000e+00", false},
      {"1.0000000e*00", false},
      {"1.0000000e+0a", false},
      {"-1.000000e+000", false},
      {"+INF", false},
      {"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(efd::IsWrittenForm(c.Token), c.Written) << c.Token;
}

// A row is taken as text exactly when each of its four fields is a space,
// then a space or the sign, then the rest of a token in written form.
bool RowOfWrittenFields(const std::string& row) {
  for (std::size_t field = 0; field < 60; field += 15) {
    std::string text = row.substr(field, 15);
    if (text[0] != ' ' || (text[1] != ' ' && text[1] != '-')) return false;
    if (!efd::IsWrittenForm(text.substr(text[1] == ' ' ? 2 : 1))) return false;
  }
  return true;
}

TEST(RowText, TakesExactlyTheRowsOfFieldsInWrittenForm) {
  const std::string rows[] = {
      " -4.9377383e-02  2.1345358e-02 -6.0466640e-02  5.0744817e-03",
      "  1.0000000e+00 -9.9999999e+99  1.2345678e-99 -1.0000000e-01",
      // A normalised first row: zeros, whose every digit and exponent counts.
      "  1.0000000e+00  0.0000000e+00 -0.0000000e+00 -4.2953311e-01",
  };
  const std::string bytes = " -+09.e1\r\n\t\x1Ax";
  for (const std::string& original : rows) {
    ASSERT_TRUE(RowOfWrittenFields(original));
    for (std::size_t at = 0; at < 60; ++at) {
      for (char byte : bytes) {
        std::string row = original;
        row[at] = byte;
        // Beyond the row: what a scan may read but never looks at.
        row += "\r\n\x1A" + std::string(efd::row_text::Reach, 'x');
        bool expected = RowOfWrittenFields(row.substr(0, 60));
        EXPECT_EQ(efd::row_text::IsRow(row.data()), expected) << row.substr(0, 60);
        EXPECT_EQ(efd::row_text::IsRowPortable(row.data()), expected) << row.substr(0, 60);
#if defined(CONTOURFLIP_AVX2)
        if (ProcessorHasAvx2()) {
          EXPECT_EQ(efd::row_text::IsRowAvx2(row.data()), expected) << row.substr(0, 60);
        }
#endif
      }
    }
  }
}

TEST(RowText, CopiesTheRowWithBAndDNegated) {
  const std::string row = " -4.9377383e-02  2.1345358e-02 -6.0466640e-02  5.0744817e-03\r\n";
  // A copy may read and store up to Reach bytes.
  const std::string slack(efd::row_text::Reach, '\0');
  char out[efd::row_text::Reach];
  efd::row_text::CopyRow((row + slack).data(), true, out);
  EXPECT_EQ(std::string(out, 62), " -4.9377383e-02 -2.1345358e-02 -6.0466640e-02 -5.0744817e-03\r\n");
  efd::row_text::CopyRow((row + slack).data(), false, out);
  EXPECT_EQ(std::string(out, 62), row);
  // LF alone in the input: CR LF in the output all the same.
  efd::row_text::CopyRow((row.substr(0, 60) + "\n " + slack).data(), false, out);
  EXPECT_EQ(std::string(out, 62), row);
}

// ---- The fast paths against the exact ones, whole files

// Records the areas a pass is told of, bit for bit.
class TAreas final : public efd::Transform {
public:
  explicit TAreas(std::string& notes) : Notes(notes) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, const efd::Area& area) override {
    Notes += std::string(name) + " " + std::to_string(std::bit_cast<std::uint64_t>(area.Sum)) + " " +
             std::to_string(area.Twos) + "\n";
    return false;
  }

private:
  std::string& Notes;
};

TEST(EfdFastPaths, GiveTheBytesOfTheExactPath) {
  const std::string row = " -4.9377383e-02  2.1345358e-02 -6.0466640e-02  5.0744817e-03";
  const std::string zeros = "  0.0000000e+00 -0.0000000e+00  1.0000000e+00  0.0000000e+00";
  const std::string first = "  1.0000000e+00  0.0000000e+00  0.0000000e+00 -4.2953311e-01";
  // Records exactly as the routines write them, converted where they stand;
  // more than a buffer of them, so that one is cut by its end.
  auto record = [&](int number) { return "leaf_" + std::to_string(number) + "\r\n" + first + "\r\n" + row + "\r\n"; };
  std::string written = "#CONST 1 0 0 1\r\n#HARMO 2\r\n";
  for (int number = 0; written.size() < TTokenReader::BufferSize * 5 / 4; ++number) written += record(number);
  // A record of rows as written, no count before it.
  auto plain = [&](int number, int rows) {
    std::string text = "s" + std::to_string(number) + "\r\n" + first + "\r\n";
    for (int h = 1; h < rows; ++h) text += (h % 2 == 0 ? zeros : row) + "\r\n";
    return text;
  };
  // Rows of values of every exponent a written field may have, as the row
  // format writes them: the areas decided from their text must be the
  // exact path's to the bit, within and beyond the powers of ten a double
  // holds exactly.
  std::string everyExponent = "#HARMO 2\r\n";
  {
    std::mt19937_64 random(7);
    char field[32];
    for (int r = 0; r < 400; ++r) {
      everyExponent += "e" + std::to_string(r) + "\r\n";
      for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 4; ++i) {
          const double mantissa = 1 + static_cast<double>(random() % 900000000) / 1e8;
          const int exponent = static_cast<int>(random() % 199) - 99;
          std::snprintf(field, sizeof field, "%15.7e", (random() % 2 != 0 ? -mantissa : mantissa) * std::pow(10.0, exponent));
          everyExponent += field;
        }
        everyExponent += "\r\n";
      }
    }
  }
  std::string unCounted;
  for (int number = 0; unCounted.size() < TTokenReader::BufferSize * 5 / 4; ++number) unCounted += plain(number, 20);
  struct TCase {
    const char* Name;
    std::string Input;
  };
  const TCase cases[] = {
      {"rows in the row format", "#HARMO 2\r\nleaf\r\n" + row + "\r\n" + row + "\r\nnext\r\n" + row + "\r\n" + row},
      {"line feeds only", "#HARMO 2\nleaf\n" + row + "\n" + row + "\n"},
      {"zero fields", "#HARMO 1\r\nleaf\r\n" + zeros + "\r\n"},
      {"an exponent -00", "#HARMO 1\r\nleaf\r\n  1.0000000e-00" + row.substr(15) + "\r\n"},
      {"three-digit exponents", "#HARMO 1\r\nleaf\r\n-1.0000000e-100 1.0000000e+100" + row.substr(30) + "\r\n"},
      {"a carriage return inside a field", "#HARMO 1\r\nleaf\r\n" + row.substr(0, 20) + "\r" + row.substr(20) + "\r\n"},
      {"a field running on after the row", "#HARMO 2\r\nleaf\r\n" + row + "7\r\n" + row + "\r\n"},
      {"a carriage return, then more of the field", "#HARMO 2\r\nleaf\r\n" + row + "\r7 " + row + "\r\n"},
      {"Ctrl-Z in a row", "#HARMO 2\r\nleaf\r\n" + row + "\r\n" + row.substr(0, 30) + "\x1A" + row.substr(31)},
      {"rows spread over lines", "#HARMO 2 leaf\r\n" + row.substr(0, 30) + "\r\n" + row.substr(30) + "\t" + row},
      {"the input ends inside a row", "#HARMO 2\r\nleaf\r\n" + row + "\r\n" + row.substr(0, 45)},
      {"the last row without a line end", "#HARMO 1\r\nleaf\r\n" + row},
      {"a name too long", "#HARMO 1\r\nleaf\r\n" + row + "\r\n" + std::string(300, 'n') + "\r\n" + row},
      {"values of every kind", "#HARMO 2 r 1 -0 +INF -NAN\n 1.234567851 9.999999951e-300 -1e-5 123456789\n"},
      {"records as the routines write them, across the buffer's end", written},
      {"such records, then one with a line feed alone inside",
       "#HARMO 2\r\n" + record(1) + record(2) + "leaf_3\r\n" + first + "\n" + row + "\r\n" + record(4)},
      {"such records, then one with a bad row", "#HARMO 2\r\n" + record(1) + "leaf_2\r\n" + first + "\r\n" +
                                                    row.substr(0, 59) + "x\r\n" + record(3)},
      {"such records, then a name with a space", "#HARMO 2\r\n" + record(1) + "leaf 2\r\n" + first + "\r\n" + row +
                                                     "\r\n" + record(3)},
      {"such records, then a name with a carriage return", "#HARMO 2\r\n" + record(1) + "le\raf\r\n" + first + "\r\n" +
                                                               row + "\r\n" + record(3)},
      {"such records, then Ctrl-Z", "#HARMO 2\r\n" + record(1) + record(2) + "\x1A" + record(3)},
      {"such records, the last without its last line end", "#HARMO 2\r\n" + record(1) + record(2).substr(0, 150)},
      {"such records, the last cut inside a row", "#HARMO 2\r\n" + record(1) + record(2).substr(0, 100)},
      {"such records after a header on one line", "#HARMO 2 " + record(1) + record(2)},
      {"records of no harmonics", "#HARMO 0\r\na\r\nb\r\nc\r\n"},
      {"a row more than the count among such records", "#HARMO 2\r\n" + record(1) + row + "\r\n" + record(2)},
      {"a name of words among such records", "#HARMO 2\r\n" + record(1) + "leaf 2 of 3\r\n" + first + "\r\n" + row +
                                                "\r\n" + record(3)},
      {"a byte-order mark and remarks", "\xEF\xBB\xBF# made by hand\r\n#HARMO 2\r\n# second\r\n" + record(1) + record(2)},
      // Without #HARMO: each record has the rows that follow its name.
      {"values of every exponent", everyExponent},
      {"records of twenty rows", plain(1, 20) + plain(2, 20) + plain(3, 20)},
      {"records of twenty rows across the buffer's end", unCounted},
      {"a record of twenty-one rows among them", plain(1, 20) + plain(2, 21) + plain(3, 20) + plain(4, 20)},
      {"a record of three rows among them", plain(1, 20) + plain(2, 3) + plain(3, 20) + plain(4, 20)},
      {"a name of words after twenty rows", plain(1, 20) + "leaf 2\r\n" + row + "\r\n" + plain(3, 20)},
      {"a name of four numbers after twenty rows", plain(1, 20) + "1 2 3 4\r\n" + plain(3, 20)},
      {"blank lines between such records", plain(1, 20) + "\r\n\r\n" + plain(2, 20) + "\n" + plain(3, 20)},
      {"the last of them without its line end", plain(1, 20) + plain(2, 20).substr(0, 1300)},
  };
  const TPass passes[] = {
      ReverseEfdFile,
      [](TTokenReader& reader, TOutputFile& output) {
        orientation::Tally tally;
        return efd::OrientRecords(reader, &output, orientation::Towards(orientation::Way::CounterClockwise, tally));
      },
      [](TTokenReader& reader, TOutputFile& output) {
        std::string notes;
        TAreas areas(notes);
        TConvertResult result = efd::ConvertRecords(reader, nullptr, areas);
        output.Write(notes);
        return result;
      },
      [](TTokenReader& reader, TOutputFile& output) {
        TEfdFates fates;
        return efd::ConvertRecords(reader, &output, fates);
      },
  };
  // Whole, byte by byte, and in pieces that cut rows anywhere.
  const std::size_t pieces[] = {SIZE_MAX, 1, 7, 61, 64};
  for (const TCase& c : cases) ExpectFastAsExact(c.Name, c.Input, passes, pieces);
}

}  // namespace
