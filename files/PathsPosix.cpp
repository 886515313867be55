#include "files/Paths.h"

#include <unistd.h>

#include <random>

namespace files {

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

std::string TextOf(const std::filesystem::path& path) { return path.string(); }

std::string NameKey(const std::string& path) { return path; }

std::string Joined(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

std::string RandomLetters(std::size_t count) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string text(count, ' ');
  for (char& c : text) c = Letters[random() % (sizeof Letters - 1)];
  return text;
}

}  // namespace files
