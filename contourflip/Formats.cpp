#include "contourflip/Formats.h"

#include <cctype>

#include "chain/ChainOrientation.h"
#include "contourflip/DrawCommand.h"
#include "efd/EfdOrientation.h"
#include "files/Paths.h"
#include "chain/ReverseChainFile.h"
#include "efd/ReverseEfdFile.h"

namespace {

// Written once by main before any worker starts; read by every pass after.
std::size_t CodeLimit = chain::MaxCodes;

constexpr Format Formats[] = {
    {"nef", ReverseEfdFile, efd::OrientRecords, DrawEfdRecords, true},
    {"chc", [](TTokenReader& reader, TOutputFile& output) { return chain::ReverseRecords(reader, output, CodeLimit); },
     [](TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge) {
       return chain::OrientRecords(reader, output, judge, CodeLimit);
     },
     DrawChainRecords, false},
};

}  // namespace

std::size_t ChainCodeLimit() noexcept { return CodeLimit; }

void SetChainCodeLimit(std::size_t limit) noexcept { CodeLimit = limit; }

bool ParseChainCodeLimit(std::string_view text, std::size_t& limit) {
  if (text == "none") {
    limit = chain::NoCodeLimit;
    return true;
  }
  // Digits alone: no sign, no spaces, and few enough that the value cannot
  // overflow before it is compared.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  std::size_t value = 0;
  for (char digit : text) value = value * 10 + static_cast<std::size_t>(digit - '0');
  if (value == 0 || value > chain::MaxHeldCodes) return false;
  limit = value;
  return true;
}

std::string ChainCodeLimitRange() {
  return "use a whole number from 1 to " + std::to_string(chain::MaxHeldCodes) + ", or none";
}

const Format* FindFormat(std::string_view name) {
  for (const Format& format : Formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

const Format* FormatOf(std::string_view path, const Format* given) {
  if (given != nullptr) return given;
  // The extension as std::filesystem has it: from the last dot of the last
  // name, none for a name that starts with its only dot, "." or "..".
  std::string extension = files::ExtensionOf(std::string(path));
  if (extension.size() < 2) return nullptr;
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return FindFormat(std::string_view(extension).substr(1));
}

const Format* FormatFor(std::string_view path, const std::string& name, const Format* given, std::string& problem) {
  const Format* format = FormatOf(path, given);
  if (format == nullptr) problem = name + ": cannot tell the format from the file name; use --format nef or --format chc";
  return format;
}
