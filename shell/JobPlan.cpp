#include "JobPlan.h"

#include <filesystem>
#include <string>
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

FileKey KeyOf(const Place& place, files::Stream stream) {
  FileKey key;
  std::string path;
  files::Status status;
  if (place.Standard) {
    status = files::StatusOf(stream);
  } else {
    path = files::FollowLinks(place.Path);
    status = files::StatusOf(path);
  }
  switch (status.Type) {
  case files::Kind::Device:
    // A terminal or /dev/null may well be read and written at once.
    key.Comparable = false;
    break;
  case files::Kind::Missing:
    key.Comparable = !place.Standard;
    if (key.Comparable) key.Path = files::NameKey(ResolvedText(path));
    break;
  default:
    key.Exists = true;
    key.Id = status.Id;
    break;
  }
  return key;
}


class TFileIndex {
public:
  void Add(const FileKey& key, std::size_t job) {
    if (!key.Comparable) return;
    if (key.Exists)
      ById[key.Id].push_back(job);
    else
      ByPath[key.Path].push_back(job);
  }
  const std::vector<std::size_t>* Find(const FileKey& key) const {
    if (!key.Comparable) return nullptr;
    if (key.Exists) {
      auto found = ById.find(key.Id);
      return found == ById.end() ? nullptr : &found->second;
    }
    auto found = ByPath.find(key.Path);
    return found == ByPath.end() ? nullptr : &found->second;
  }

private:
  std::unordered_map<files::Identity, std::vector<std::size_t>, IdentityHash> ById;
  std::unordered_map<std::string, std::vector<std::size_t>> ByPath;
};

}  // namespace

std::vector<JobCheck> CheckJobs(std::span<const Job> jobs) {
  TFileIndex inputs;
  for (std::size_t i = 0; i < jobs.size(); ++i) inputs.Add(KeyOf(jobs[i].Input, files::Stream::Input), i);

  std::vector<JobCheck> checks(jobs.size());
  TFileIndex outputs;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    FileKey output = KeyOf(jobs[i].Output, files::Stream::Output);
    JobCheck& check = checks[i];
    if (const std::vector<std::size_t>* readers = inputs.Find(output)) {
      check.Kind = Conflict::AnotherInput;
      check.Other = readers->front();
      for (std::size_t reader : *readers)
        if (reader == i) check.Kind = Conflict::SameFile;
    } else if (const std::vector<std::size_t>* writers = outputs.Find(output)) {
      check.Kind = Conflict::SecondOutput;
      check.Other = writers->front();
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
