#include "JobPlan.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace conversion {

namespace {

struct IdentityHash {
  std::size_t operator()(const files::Identity& id) const noexcept {
    return std::hash<std::uint64_t>()(id.Node * 0x9E3779B97F4A7C15ull ^ id.Device);
  }
};

// A file as the checks compare it: by identity when it exists, else by a
// path whose existing folders are resolved, so that "link/.." goes where the
// system would go and not where the text suggests.
struct FileKey {
  bool Comparable = true;
  bool Exists = false;
  files::Identity Id;
  std::string Path;
};

std::string ResolvedText(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(files::PathOf(path), error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return files::TextOf(error ? absolute.lexically_normal() : resolved);
}

// Paths that do not exist, resolved with their folder resolved once: a run
// of thousands of files into one folder asks the system about it once.
class TResolver {
public:
  std::string Resolved(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path given = files::PathOf(path);
    fs::path name = given.filename();
    if (name.empty() || name == "." || name == "..") return ResolvedText(path);
    std::string folder = files::TextOf(given.parent_path());
    auto found = Folders.find(folder);
    if (found == Folders.end()) found = Folders.emplace(folder, ResolvedText(folder.empty() ? "." : folder)).first;
    return files::TextOf(files::PathOf(found->second) / name);
  }

private:
  std::unordered_map<std::string, std::string> Folders;
};

FileKey KeyOf(const Place& place, files::Stream stream, TResolver& resolver) {
  FileKey key;
  // One look at most paths: an input by what the system finds at the end of
  // its links; an output, which mostly does not exist yet, by what is there
  // or where its links lead, so that it can be compared by text.
  std::string path;
  files::Status status;
  if (place.Standard)
    status = files::StatusOf(stream);
  else if (stream == files::Stream::Input)
    status = files::StatusOf(place.Path);
  else
    path = files::FollowLinks(place.Path, &status);
  switch (status.Type) {
  case files::Kind::Device:
    // A terminal or /dev/null may well be read and written at once.
    key.Comparable = false;
    break;
  case files::Kind::Missing:
    key.Comparable = !place.Standard;
    // Compared by text, once its links are followed.
    if (key.Comparable) {
      if (stream == files::Stream::Input) path = files::FollowLinks(place.Path);
      key.Path = files::NameKey(resolver.Resolved(path));
    }
    break;
  default:
    key.Exists = true;
    key.Id = status.Id;
    break;
  }
  return key;
}


bool SameKey(const FileKey& a, const FileKey& b) {
  if (!a.Comparable || !b.Comparable || a.Exists != b.Exists) return false;
  return a.Exists ? a.Id == b.Id : a.Path == b.Path;
}

// The first job whose file each key is.
class TFileIndex {
public:
  explicit TFileIndex(std::size_t size) {
    ById.reserve(size);
    ByPath.reserve(size);
  }
  void Add(const FileKey& key, std::size_t job) {
    if (!key.Comparable) return;
    if (key.Exists)
      ById.emplace(key.Id, job);
    else
      ByPath.emplace(key.Path, job);
  }
  const std::size_t* Find(const FileKey& key) const {
    if (!key.Comparable) return nullptr;
    if (key.Exists) {
      auto found = ById.find(key.Id);
      return found == ById.end() ? nullptr : &found->second;
    }
    auto found = ByPath.find(key.Path);
    return found == ByPath.end() ? nullptr : &found->second;
  }

private:
  std::unordered_map<files::Identity, std::size_t, IdentityHash> ById;
  std::unordered_map<std::string, std::size_t> ByPath;
};

// What the system says of every job's files. Thousands of files are looked
// at by several threads, each over a stretch of the jobs.
void LookAt(std::span<const Job> jobs, std::vector<FileKey>& inputs, std::vector<FileKey>& outputs,
            unsigned workers) {
  auto look = [&](std::size_t begin, std::size_t end) {
    TResolver resolver;
    for (std::size_t i = begin; i < end; ++i) {
      inputs[i] = KeyOf(jobs[i].Input, files::Stream::Input, resolver);
      outputs[i] = KeyOf(jobs[i].Output, files::Stream::Output, resolver);
    }
  };
  constexpr std::size_t LeastPerThread = 64;
  std::size_t threads = std::clamp<std::size_t>(jobs.size() / LeastPerThread, 1, std::max(workers, 1u));
  std::size_t stretch = (jobs.size() + threads - 1) / threads;
  std::vector<std::thread> helpers;
  std::size_t begin = stretch;  // the first stretch is this thread's own
  try {
    for (; begin < jobs.size(); begin += stretch)
      helpers.emplace_back(look, begin, std::min(begin + stretch, jobs.size()));
  } catch (const std::system_error&) {
    // No more threads: this one looks at the rest as well.
  }
  look(0, std::min(stretch, jobs.size()));
  if (begin < jobs.size()) look(begin, jobs.size());
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

std::vector<JobCheck> CheckJobs(std::span<const Job> jobs, unsigned workers) {
  std::vector<FileKey> inputKeys(jobs.size());
  std::vector<FileKey> outputKeys(jobs.size());
  LookAt(jobs, inputKeys, outputKeys, workers);

  TFileIndex inputs(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) inputs.Add(inputKeys[i], i);

  std::vector<JobCheck> checks(jobs.size());
  TFileIndex outputs(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const FileKey& output = outputKeys[i];
    JobCheck& check = checks[i];
    if (SameKey(output, inputKeys[i])) {
      check.Kind = Conflict::SameFile;
      check.Other = i;
    } else if (const std::size_t* reader = inputs.Find(output)) {
      check.Kind = Conflict::AnotherInput;
      check.Other = *reader;
    } else if (const std::size_t* writer = outputs.Find(output)) {
      check.Kind = Conflict::SecondOutput;
      check.Other = *writer;
    }
    // Only an output that will be written can be in another's way, and
    // standard output takes every job's output in turn.
    if (check.Kind == Conflict::None && !jobs[i].Output.Standard) outputs.Add(output, i);
  }
  return checks;
}

bool SameFile(const Place& input, const Place& output) {
  const Job job{input, output};
  return CheckJobs({&job, 1}).front().Kind == Conflict::SameFile;
}

}  // namespace conversion
