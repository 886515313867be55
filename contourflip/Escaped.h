#pragma once

// How text from outside (file names, record names, tokens) is shown, in a
// message or in the drawing: whole UTF-8 characters as they are, any other
// byte as \xHH.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// How many bytes the UTF-8 character at the start of text has; 0 when they
// are none that UTF-8 allows: cut short, too long a form for the character,
// a surrogate, or beyond U+10FFFF.
std::size_t Utf8Length(std::string_view text) noexcept;

// "\xHH", a byte as it is shown when it is no character.
std::array<char, 4> HexEscape(unsigned char byte) noexcept;

// Control bytes, and bytes that are no UTF-8 character, as \xHH, so that a
// name never cuts a message short or writes raw bytes to the terminal (0x9B
// alone starts a command on many); UTF-8 stays as it is.
std::string Escaped(std::string_view text);
