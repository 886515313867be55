/*
 * Each message is built whole, newline included, before one console::Write sends it to the error
 * channel.
 */
#include "contourflip/Messages.h"

#include <string>

#include "files/Console.h"

void Complain(std::string_view text) {
  std::string line(Program);
  line += ": ";
  line += text;
  line += '\n';
  console::Write(console::Channel::Error, line);
}

int UsageError(std::string_view text) {
  Complain(text);
  console::Write(console::Channel::Error, "Try '" + std::string(Program) + " --help'.\n");
  return static_cast<int>(Exit::BadUsage);
}

// failed must not exceed total, or the unsigned subtraction wraps; 3 and 1 give "2 of 3 files".
void WriteSummary(std::size_t total, std::size_t failed) {
  Complain(std::to_string(total - failed) + " of " + std::to_string(total) + " file" + (total == 1 ? "" : "s") +
           " converted, " + std::to_string(failed) + " failed");
}
