#pragma once

// Text for the standard streams. A Windows console takes characters, not
// bytes: the C library hands it UTF-8 byte by byte, which it shows in its
// own code page, garbling every name outside ASCII. There text goes to a
// console as UTF-16 and elsewhere (a file, a pipe) as the UTF-8 bytes; on
// other systems always as the bytes. One implementation per system.
#include <string_view>

namespace console {

enum class Channel { Output, Error };

// Whether the channel is a console that takes characters: never but on
// Windows, where redirected streams are not.
bool IsConsole(Channel channel) noexcept;

// Writes UTF-8 text to the channel as it needs it; a character cut between
// two writes is held back until the next. False, with errno, when the
// text could not be written.
bool Write(Channel channel, std::string_view text) noexcept;

#ifdef _WIN32
// Standard output whose reader has gone (`contourflip --report big.nef |
// more`, quit early) ends the program quietly, as the closed pipe's signal
// does on other systems: nobody is left to read a message either. What the
// program writes to files of its own goes with it, as on Ctrl-C.
void EndIfReaderGone(int error) noexcept;
#endif

}  // namespace console
