#include "contourflip/JobPlan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace batch {

namespace {

// A file's key as tens of thousands of them are held: what the system says
// the file is, or where its resolved path stands in the text of all such
// paths.
struct TKey {
  files::KeyKind Kind = files::KeyKind::None;  // also for no job
  std::uint64_t A = 0;  // the device, or the text's offset
  std::uint64_t B = 0;  // the node, or the text's length
};

class TKeys {
public:
  explicit TKeys(std::size_t count) : Inputs(count), Outputs(count), Written(count, 0) {}

  std::vector<TKey> Inputs;
  std::vector<TKey> Outputs;
  // Whether the job writes a file of its own (not standard output); bytes,
  // not bits, since the threads that look set their own jobs' at once.
  std::vector<char> Written;
  std::string Text;

  // A text key's offset and length came from Text's own size.
  std::string_view TextOf(const TKey& key) const {
    return std::string_view(Text).substr(static_cast<std::size_t>(key.A), static_cast<std::size_t>(key.B));
  }
  bool Same(const TKey& a, const TKey& b) const {
    return files::SameKey(a.Kind, b.Kind, [&] {
      return a.Kind == files::KeyKind::Id ? a.A == b.A && a.B == b.B : TextOf(a) == TextOf(b);
    });
  }
  bool Less(const TKey& a, const TKey& b) const {
    if (a.Kind != b.Kind) return a.Kind < b.Kind;
    if (a.Kind == files::KeyKind::Path) return TextOf(a) < TextOf(b);
    return a.A != b.A ? a.A < b.A : a.B < b.B;
  }
};

// The key of a file, its text appended to text.
TKey Packed(const files::FileKey& key, std::string& text) {
  TKey packed;
  packed.Kind = key.Kind;
  if (key.Kind == files::KeyKind::Id) {
    packed.A = key.Id.Device;
    packed.B = key.Id.Node;
  } else if (key.Kind == files::KeyKind::Path) {
    packed.A = text.size();
    packed.B = key.Path.size();
    text += key.Path;
  }
  return packed;
}

// What the system says of every job's files. Thousands of files are looked
// at by several threads, each over a stretch of the jobs with text of its
// own, joined in order once all are done.
TKeys LookAt(std::size_t count, const JobAt& jobAt, unsigned workers) {
  TKeys keys(count);
  struct TStretch {
    std::size_t Begin = 0, End = 0;
    std::string Text;
  };
  auto look = [&](TStretch& stretch) {
    files::KeyMaker maker;
    for (std::size_t i = stretch.Begin; i < stretch.End; ++i) {
      const std::optional<Job> job = jobAt(i);
      if (!job) continue;
      keys.Inputs[i] = Packed(KeyOf(job->Input, files::Role::Input, maker), stretch.Text);
      keys.Outputs[i] = Packed(KeyOf(job->Output, files::Role::Output, maker), stretch.Text);
      keys.Written[i] = !job->Output.Standard;
    }
  };
  constexpr std::size_t LeastPerThread = 64;
  const std::size_t threads = std::clamp<std::size_t>(count / LeastPerThread, 1, std::max(workers, 1u));
  const std::size_t length = (count + threads - 1) / threads;
  std::vector<TStretch> stretches(threads);
  for (std::size_t t = 0; t < threads; ++t)
    stretches[t] = {std::min(t * length, count), std::min((t + 1) * length, count), {}};
  std::vector<std::thread> helpers;
  std::size_t started = 1;  // the first stretch is this thread's own
  try {
    for (; started < threads; ++started) helpers.emplace_back(look, std::ref(stretches[started]));
  } catch (const std::system_error&) {
    // No more threads: this one looks at the rest as well.
  }
  look(stretches[0]);
  for (std::size_t t = started; t < threads; ++t) look(stretches[t]);
  for (std::thread& helper : helpers) helper.join();

  std::size_t total = 0;
  for (const TStretch& stretch : stretches) total += stretch.Text.size();
  keys.Text.reserve(total);
  for (TStretch& stretch : stretches) {
    const std::size_t base = keys.Text.size();
    for (std::size_t i = stretch.Begin; i < stretch.End; ++i) {
      if (keys.Inputs[i].Kind == files::KeyKind::Path) keys.Inputs[i].A += base;
      if (keys.Outputs[i].Kind == files::KeyKind::Path) keys.Outputs[i].A += base;
    }
    keys.Text += stretch.Text;
    std::string().swap(stretch.Text);
  }
  return keys;
}

// The jobs whose keys are comparable, in the order of their keys and, for
// one key, of the jobs.
std::vector<std::size_t> Sorted(const TKeys& keys, const std::vector<TKey>& of) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < of.size(); ++i)
    if (of[i].Kind != files::KeyKind::None) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys.Less(of[a], of[b]); });
  return order;
}

}  // namespace

std::vector<JobCheck> CheckJobs(std::size_t count, const JobAt& jobAt, unsigned workers) {
  const TKeys keys = LookAt(count, jobAt, workers);
  std::vector<JobCheck> checks(count);

  // An output against its own input, then against the first job that reads it.
  {
    const std::vector<std::size_t> readers = Sorted(keys, keys.Inputs);
    for (std::size_t i = 0; i < count; ++i) {
      const TKey& output = keys.Outputs[i];
      if (keys.Same(output, keys.Inputs[i])) {
        checks[i] = {Conflict::SameFile, i};
        continue;
      }
      if (output.Kind == files::KeyKind::None) continue;
      auto found = std::lower_bound(readers.begin(), readers.end(), output,
                                    [&](std::size_t job, const TKey& key) { return keys.Less(keys.Inputs[job], key); });
      if (found != readers.end() && keys.Same(keys.Inputs[*found], output)) checks[i] = {Conflict::AnotherInput, *found};
    }
  }

  // Of the jobs that write one file, the first that may write it does; each
  // later one is a second output. Standard output takes every job's output
  // in turn: it is no first writer.
  const std::vector<std::size_t> writers = Sorted(keys, keys.Outputs);
  for (std::size_t from = 0; from < writers.size();) {
    std::size_t to = from + 1;
    while (to < writers.size() && keys.Same(keys.Outputs[writers[from]], keys.Outputs[writers[to]])) ++to;
    std::optional<std::size_t> first;
    for (std::size_t k = from; k < to; ++k) {
      JobCheck& check = checks[writers[k]];
      if (check.Found != Conflict::None) continue;
      if (first)
        check = {Conflict::SecondOutput, *first};
      else if (keys.Written[writers[k]])
        first = writers[k];
    }
    from = to;
  }
  return checks;
}

std::vector<JobCheck> CheckJobs(std::span<const Job> jobs, unsigned workers) {
  return CheckJobs(jobs.size(), [&](std::size_t i) { return std::optional<Job>(jobs[i]); }, workers);
}

}  // namespace batch
