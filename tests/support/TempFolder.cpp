/*
 * Converts between UTF-8 text and paths, makes and removes a test's folder, and reads and writes
 * whole files by their UTF-8 names.
 */
#include "tests/support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TTempFolder::TTempFolder() {
  std::random_device random;
  Path = std::filesystem::temp_directory_path() / ("contourflip-test-" + std::to_string(random()));
  std::filesystem::create_directories(Path);
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  // With an error code passed, a failed removal is ignored and not thrown out of the destructor.
  std::filesystem::remove_all(Path, ignored);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(PathOf(path), std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty text.
  std::ifstream file(PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
