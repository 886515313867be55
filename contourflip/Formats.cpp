#include "contourflip/Formats.h"

#include <cctype>

#include "chain/ChainOrientation.h"
#include "contourflip/DrawCommand.h"
#include "efd/EfdOrientation.h"
#include "files/Paths.h"
#include "chain/ReverseChainFile.h"
#include "efd/ReverseEfdFile.h"

namespace {

constexpr Format Formats[] = {
    {"nef", ReverseEfdFile, efd::OrientRecords, DrawEfdRecords},
    {"chc", ReverseChainFile, chain::OrientRecords, DrawChainRecords},
};

}  // namespace

const Format* FindFormat(std::string_view name) {
  for (const Format& format : Formats) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

const Format* FormatFor(std::string_view path, const std::string& name, const Format* given, std::string& problem) {
  if (given != nullptr) return given;
  std::string extension = files::TextOf(files::PathOf(std::string(path)).extension());
  const Format* format = nullptr;
  if (extension.size() >= 2) {
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    format = FindFormat(std::string_view(extension).substr(1));
  }
  if (format == nullptr) problem = name + ": cannot tell the format from the file name; use --format nef or --format chc";
  return format;
}
