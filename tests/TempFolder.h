#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// The tests' texts are UTF-8, as the programs' are; on Windows a path made
// straight from a std::string would be read in the 8-bit code page.
inline std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TTempFolder {
public:
  TTempFolder() {
    std::random_device random;
    Path = std::filesystem::temp_directory_path() / ("contourflip-test-" + std::to_string(random()));
    std::filesystem::create_directories(Path);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string operator/(const std::string& name) const { return TextOf(Path / PathOf(name)); }

  std::filesystem::path Path;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(PathOf(path), std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
