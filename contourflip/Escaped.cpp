/*
 * Text is walked from front to back, each step copying one whole character or turning one byte
 * into four. Escaped settles ASCII itself and asks Utf8Length about bytes from 0x80 up; a length
 * of 0 sends the byte to HexEscape.
 */
#include "contourflip/Escaped.h"

#include <algorithm>

std::size_t Utf8Length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // The second byte's range narrows where the lead alone would allow a
  // forbidden form.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would spell U+0000 in three bytes; A0 is the first second byte that reaches U+0800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // The size is tested before byte(1) is read, so a lead byte that ends the text reads nothing
  // past it.
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::array<char, 4> HexEscape(unsigned char byte) noexcept {
  static constexpr char Hex[] = "0123456789abcdef";
  return {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
}

std::string Escaped(std::string_view text) {
  auto printable = [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  };
  if (std::all_of(text.begin(), text.end(), printable)) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte >= 0x80 ? Utf8Length(text.substr(at)) : printable(text[at]) ? 1 : 0;
    if (length != 0) {
      escaped.append(text.substr(at, length));
      at += length;
    } else {
      const std::array<char, 4> escape = HexEscape(byte);
      escaped.append(escape.data(), escape.size());
      // One byte only, so that a character after a bad lead is kept: C3 41 becomes \xc3A.
      ++at;
    }
  }
  return escaped;
}
