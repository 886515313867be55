#pragma once

// Text for the standard streams. A Windows console takes characters, not
// bytes: the C library hands it UTF-8 byte by byte, which it shows in its
// own code page, garbling every name outside ASCII. There text goes to a
// console as UTF-16 and elsewhere (a file, a pipe) as the UTF-8 bytes; on
// other systems always as the bytes. One implementation per system.
#include <string_view>

namespace console {

enum class Stream { Output, Error };

// Whether the stream is a console that takes characters: never but on
// Windows, where redirected streams are not.
bool IsConsole(Stream stream) noexcept;

// Writes UTF-8 text to the stream as it needs it; a character cut between
// two writes is held back until the next. False, with errno, when the
// text could not be written.
bool Write(Stream stream, std::string_view text) noexcept;

}  // namespace console
