#include "JobPlan.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace batch {

namespace {

// The first job whose file each key is.
class TFileIndex {
public:
  explicit TFileIndex(std::size_t size) {
    ById.reserve(size);
    ByPath.reserve(size);
  }
  void Add(const files::FileKey& key, std::size_t job) {
    if (!key.Comparable) return;
    if (key.Exists)
      ById.emplace(key.Id, job);
    else
      ByPath.emplace(key.Path, job);
  }
  const std::size_t* Find(const files::FileKey& key) const {
    if (!key.Comparable) return nullptr;
    if (key.Exists) {
      auto found = ById.find(key.Id);
      return found == ById.end() ? nullptr : &found->second;
    }
    auto found = ByPath.find(key.Path);
    return found == ByPath.end() ? nullptr : &found->second;
  }

private:
  std::unordered_map<files::Identity, std::size_t, files::IdentityHash> ById;
  std::unordered_map<std::string, std::size_t> ByPath;
};

// What the system says of every job's files. Thousands of files are looked
// at by several threads, each over a stretch of the jobs.
void LookAt(std::span<const Job> jobs, std::vector<files::FileKey>& inputs, std::vector<files::FileKey>& outputs,
            unsigned workers) {
  auto look = [&](std::size_t begin, std::size_t end) {
    files::KeyMaker keys;
    for (std::size_t i = begin; i < end; ++i) {
      inputs[i] = KeyOf(jobs[i].Input, files::Stream::Input, keys);
      outputs[i] = KeyOf(jobs[i].Output, files::Stream::Output, keys);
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
  std::vector<files::FileKey> inputKeys(jobs.size());
  std::vector<files::FileKey> outputKeys(jobs.size());
  LookAt(jobs, inputKeys, outputKeys, workers);

  TFileIndex inputs(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) inputs.Add(inputKeys[i], i);

  std::vector<JobCheck> checks(jobs.size());
  TFileIndex outputs(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const files::FileKey& output = outputKeys[i];
    JobCheck& check = checks[i];
    if (output.Same(inputKeys[i])) {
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

}  // namespace batch
