#include "Formats.h"

#include <cctype>

#include "ChainOrientation.h"
#include "DrawCommand.h"
#include "EfdOrientation.h"
#include "Paths.h"
#include "ReverseChainFile.h"
#include "ReverseEfdFile.h"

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

const Format* FormatOfPath(const std::string& path) {
  std::string extension = files::TextOf(files::PathOf(path).extension());
  if (extension.size() < 2) return nullptr;
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return FindFormat(std::string_view(extension).substr(1));
}
