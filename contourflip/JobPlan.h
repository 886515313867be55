#pragma once

// Before any output is opened, every output of a run is compared with every
// input and with the other outputs, by what the system says each file is.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "shell/ConversionRun.h"

namespace batch {

using conversion::Job;

enum class Conflict {
  None,
  SameFile,       // the job's output is its own input
  AnotherInput,   // the job's output is the input of job Other
  SecondOutput,   // job Other, earlier, writes the same file
};

struct JobCheck {
  Conflict Found = Conflict::None;
  std::size_t Other = 0;
};

// The jobs of a run by number, each made when it is looked at (on any of
// the threads that look); nothing for a number that runs no job, which is
// then in no other's way.
using JobAt = std::function<std::optional<Job>(std::size_t)>;

// One check per job, in order. Files are one when the system says so
// (device and inode, standard streams included), so a link or another path to
// a file is that file; devices such as a terminal may be both ends. A path
// that does not exist yet cannot be an existing file, and paths that do not
// exist are compared by their text once the folders that exist are resolved.
// Many files are looked at on up to workers threads, and held in a few tens
// of bytes each.
std::vector<JobCheck> CheckJobs(std::size_t count, const JobAt& jobAt, unsigned workers = 1);
std::vector<JobCheck> CheckJobs(std::span<const Job> jobs, unsigned workers = 1);

}  // namespace batch
