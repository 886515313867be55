// How names and record names appear in messages: control bytes and bytes
// that are not UTF-8 as \xHH, so that no name can move the cursor, start a
// terminal command or cut a message short; UTF-8 as it is.
#include <gtest/gtest.h>

#include <string>

#include "contourflip/Escaped.h"

namespace {

TEST(Escaped, ShowsUtf8AsItIsAndEveryOtherByteAsHex) {
  struct TCase {
    std::string Text;
    std::string Shown;
  };
  const TCase cases[] = {
      {"leaf-1.nef", "leaf-1.nef"},
      {"", ""},
      {std::string("a\x01\x00z\x1f\x7f", 6), "a\\x01\\x00z\\x1f\\x7f"},
      // Whole characters of two, three and four bytes.
      {"blatt-\xc3\xa4.nef", "blatt-\xc3\xa4.nef"},
      {"\xe2\x82\xac \xf0\x9f\x8d\x81", "\xe2\x82\xac \xf0\x9f\x8d\x81"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      // A byte that starts no character: 0x9B alone is CSI on 8-bit terminals.
      {"\x9b" "31m", "\\x9b31m"},
      {"a\x80z", "a\\x80z"},
      {"\xff\xfe", "\\xff\\xfe"},
      // Characters cut short, at the end and inside.
      {"a\xc3", "a\\xc3"},
      {"\xe2\x82z", "\\xe2\\x82z"},
      {"\xf0\x9f\x8d", "\\xf0\\x9f\\x8d"},
      {"\xc3\xc3\xa4", "\\xc3\xc3\xa4"},
      // Forms UTF-8 does not allow: too long, surrogates, beyond U+10FFFF.
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    EXPECT_EQ(Escaped(c.Text), c.Shown);
  }
}

}  // namespace
