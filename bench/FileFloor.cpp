// The floor of converting many small files into a folder: the system calls
// contourflip makes for a folder of files whose outputs do not exist yet,
// and nothing else, on THREADS threads. First every input and every output
// is looked at, each thread over a stretch of the files, as the checks do;
// then the threads take the files in turn, and for each open and look at
// the input, look at the output, create a file without a name beside it,
// read, write and close the input; every 256 files a thread puts on the
// disk what it wrote (syncfs), names each file, closes it, and puts the
// folder on the disk: the durable outputs contourflip makes.
// What is left between this and contourflip is contourflip's own; what is
// left between one thread and two is the system's.
//
//   file_floor FOLDER OUTPUT-FOLDER THREADS
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t BufferSize = 1 << 18;

constexpr std::size_t Group = 256;

struct Written {
  int File;
  std::string Output;
};

// The converted file, written and not yet named.
bool CopyOne(const std::string& input, const std::string& folder, const std::string& name, char* buffer,
             std::vector<Written>& group) {
  int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info {};
  fstat(in, &info);
  std::string output = folder + "/" + name;
  struct stat none {};
  bool ok = lstat(output.c_str(), &none) != 0;
  int out = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  ok = ok && out >= 0;
  for (off_t done = 0; ok && done < info.st_size;) {
    ssize_t count = read(in, buffer, BufferSize);
    ok = count > 0 && write(out, buffer, static_cast<std::size_t>(count)) == count;
    done += count;
  }
  close(in);
  if (out >= 0) group.push_back({out, output});
  return ok;
}

// On the disk, then named, then the folder on the disk.
bool KeepGroup(std::vector<Written>& group, const std::string& folder) {
  if (group.empty()) return true;
  bool ok = syncfs(group.front().File) == 0;
  for (Written& written : group) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", written.File);
    ok = ok && linkat(AT_FDCWD, link, AT_FDCWD, written.Output.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ok = close(written.File) == 0 && ok;
  }
  group.clear();
  int listing = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && listing >= 0 && fsync(listing) == 0;
  if (listing >= 0) close(listing);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: file_floor FOLDER OUTPUT-FOLDER THREADS\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string output = argv[2];
  unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[3])));
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(listing);
  }
  std::sort(names.begin(), names.end());

  auto look = [&](std::size_t begin, std::size_t end) {
    struct stat info {};
    for (std::size_t i = begin; i < end; ++i) {
      stat((folder + "/" + names[i]).c_str(), &info);
      lstat((output + "/" + names[i]).c_str(), &info);
    }
  };
  std::size_t stretch = (names.size() + threads - 1) / threads;
  std::vector<std::thread> lookers;
  for (std::size_t begin = stretch; begin < names.size(); begin += stretch)
    lookers.emplace_back(look, begin, std::min(begin + stretch, names.size()));
  look(0, std::min(stretch, names.size()));
  for (std::thread& looker : lookers) looker.join();

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    auto buffer = std::make_unique<char[]>(BufferSize);
    std::vector<Written> group;
    for (std::size_t i; (i = next++) < names.size();) {
      if (!CopyOne(folder + "/" + names[i], output, names[i], buffer.get(), group)) failed = true;
      if (group.size() == Group && !KeepGroup(group, output)) failed = true;
    }
    if (!KeepGroup(group, output)) failed = true;
  };
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failed) std::fputs("file_floor: some files could not be copied\n", stderr);
  return failed ? 1 : 0;
}
