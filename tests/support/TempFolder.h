#pragma once

#include <filesystem>
#include <string>

// The tests' texts are UTF-8, as the programs' are; on Windows a path made
// straight from a std::string would be read in the 8-bit code page.
std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed afterwards.
class TTempFolder {
public:
  TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  // Removes the folder with all it holds.
  ~TTempFolder();

  std::string operator/(const std::string& name) const { return TextOf(Path / PathOf(name)); }

  std::filesystem::path Path;
};

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
