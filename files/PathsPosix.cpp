#include "files/Paths.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <system_error>

namespace files {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string ParentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::string Absolute(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : resolved).string();
}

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
