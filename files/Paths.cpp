// What every system's paths share.
#include "files/Paths.h"

namespace files {

std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  if (name == "." || name == "..") return {};
  const std::size_t point = name.rfind('.');
  // The last point decides: "a.tar.gz" gives ".gz", and "name." gives "." alone.
  return point == std::string::npos || point == 0 ? std::string() : name.substr(point);
}

std::string Shortened(std::string name, std::size_t most) {
  if (name.size() > most) {
    // Byte cut is the first one dropped: "aé" at most 2 would split "é", so cut goes back to 1.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

}  // namespace files
