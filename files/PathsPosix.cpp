/*
 * Splits and joins paths as plain text at '/', and asks the file system only to make a path
 * absolute. Both ways of joining a name to a folder come down to one function. Calls share nothing
 * but each thread's random generator.
 */
#include "files/Paths.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <system_error>

namespace files {

// As std::filesystem splits and joins, without making a path: a batch
// splits and joins a few paths a file.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  // A root alone is its own folder.
  if (path.find_first_not_of('/') == std::string::npos) return path;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // Passes over the whole run of slashes: "a//b" gives "a", and "//b", with nothing before them,
  // gives "/".
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string Appended(const std::string& folder, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

std::string Absolute(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  // When links cannot be resolved, "." and ".." are taken out by the text alone.
  return (error ? absolute.lexically_normal() : resolved).string();
}

std::string NameKey(const std::string& path) { return path; }

std::string Joined(const std::string& folder, const std::string& name) { return Appended(folder, name); }

std::string RandomLetters(std::size_t count) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // One generator a thread, seeded at its first call, so that threads need no lock.
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string text(count, ' ');
  // The array's closing null is not a letter, hence the - 1.
  for (char& c : text) c = Letters[random() % (sizeof Letters - 1)];
  return text;
}

}  // namespace files
