#include "contourflip/JobPlan.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace batch {

namespace {

// A file's key as tens of thousands of them are held, its kind apart (Kinds):
// what the system says the file is, or where the two halves of its
// resolved path stand in the text of all such paths: the folders, which
// most paths of a run share and the text holds once, and the names.
struct TKey {
  std::uint64_t A = 0;  // the device, or the folder's span
  std::uint64_t B = 0;  // the node, or the name's span
};

// A span of the text: its offset in the low bits, its length above them.
constexpr int OffsetBits = 40;
constexpr std::uint64_t MostOffset = (std::uint64_t{1} << OffsetBits) - 1;
constexpr std::uint64_t MostLength = (std::uint64_t{1} << (64 - OffsetBits)) - 1;

std::uint64_t Span(std::size_t offset, std::size_t length) {
  if (offset > MostOffset || length > MostLength) throw std::length_error("too many paths to compare");
  return static_cast<std::uint64_t>(offset) | static_cast<std::uint64_t>(length) << OffsetBits;
}

// A job's kinds in one byte: its input's, its output's, and whether it
// writes a file of its own (not standard output).
constexpr unsigned OutputShift = 2;
constexpr std::uint8_t WritesFile = 0x10;

std::uint8_t KindBits(files::KeyKind kind) { return static_cast<std::uint8_t>(kind); }

class TKeys {
public:
  explicit TKeys(std::size_t count) : Inputs(count), Outputs(count), Kinds(count, 0) {}

  std::vector<TKey> Inputs;
  std::vector<TKey> Outputs;
  // Bytes, not bits, since the threads that look set their own jobs' at once.
  std::vector<std::uint8_t> Kinds;
  std::string Text;

  files::KeyKind InputKind(std::size_t job) const { return static_cast<files::KeyKind>(Kinds[job] & 3); }
  files::KeyKind OutputKind(std::size_t job) const {
    return static_cast<files::KeyKind>(Kinds[job] >> OutputShift & 3);
  }
  bool Written(std::size_t job) const { return (Kinds[job] & WritesFile) != 0; }

  // A span came from Text's own size.
  std::string_view TextOf(std::uint64_t span) const {
    return std::string_view(Text).substr(static_cast<std::size_t>(span & MostOffset),
                                         static_cast<std::size_t>(span >> OffsetBits));
  }
  bool Same(files::KeyKind kind, const TKey& a, files::KeyKind otherKind, const TKey& b) const {
    return files::SameKey(kind, otherKind, [&] {
      return kind == files::KeyKind::Id ? a.A == b.A && a.B == b.B
                                        : TextOf(a.B) == TextOf(b.B) && TextOf(a.A) == TextOf(b.A);
    });
  }
  // Paths by folder, then name: an order of their whole texts, since each
  // text splits one way only.
  bool Less(files::KeyKind kind, const TKey& a, files::KeyKind otherKind, const TKey& b) const {
    if (kind != otherKind) return kind < otherKind;
    if (kind == files::KeyKind::Path) {
      const std::string_view folder = TextOf(a.A), otherFolder = TextOf(b.A);
      return folder != otherFolder ? folder < otherFolder : TextOf(a.B) < TextOf(b.B);
    }
    return a.A != b.A ? a.A < b.A : a.B < b.B;
  }
};

// The keys' text of one thread: a folder given again straight after itself
// is not written again.
struct TText {
  std::string Text;
  std::uint64_t LastFolder = 0;
  bool HasFolder = false;

  std::uint64_t Added(std::string_view part) {
    const std::size_t offset = Text.size();
    Text += part;
    return Span(offset, part.size());
  }
  std::uint64_t Folder(std::string_view folder) {
    if (HasFolder && std::string_view(Text).substr(static_cast<std::size_t>(LastFolder & MostOffset),
                                                   static_cast<std::size_t>(LastFolder >> OffsetBits)) == folder)
      return LastFolder;
    HasFolder = true;
    return LastFolder = Added(folder);
  }
};

// The key of a file, its text appended to text.
TKey Packed(const files::FileKey& key, TText& text) {
  TKey packed;
  if (key.Kind == files::KeyKind::Id) {
    packed.A = key.Id.Device;
    packed.B = key.Id.Node;
  } else if (key.Kind == files::KeyKind::Path) {
    const std::size_t cut = key.Path.find_last_of("/\\") + 1;  // 0 when there is no separator
    const std::string_view path = key.Path;
    packed.A = text.Folder(path.substr(0, cut));
    packed.B = text.Added(path.substr(cut));
  }
  return packed;
}

// A span moved on by base, in the text that follows others.
void MoveSpan(std::uint64_t& span, std::size_t base) {
  // Offsets and lengths came from sizes: they fit a size_t on every target.
  span = Span(static_cast<std::size_t>(span & MostOffset) + base, static_cast<std::size_t>(span >> OffsetBits));
}

// What the system says of every job's files. Thousands of files are looked
// at by several threads, each over a stretch of the jobs with text of its
// own, joined in order once all are done.
TKeys LookAt(std::size_t count, const JobAt& jobAt, unsigned workers) {
  TKeys keys(count);
  struct TStretch {
    std::size_t Begin = 0, End = 0;
    TText Text;
  };
  auto look = [&](TStretch& stretch) {
    files::KeyMaker maker;
    for (std::size_t i = stretch.Begin; i < stretch.End; ++i) {
      const std::optional<Job> job = jobAt(i);
      if (!job) continue;
      const files::FileKey input = KeyOf(job->Input, files::Role::Input, maker);
      const files::FileKey output = KeyOf(job->Output, files::Role::Output, maker);
      keys.Inputs[i] = Packed(input, stretch.Text);
      keys.Outputs[i] = Packed(output, stretch.Text);
      keys.Kinds[i] = static_cast<std::uint8_t>(KindBits(input.Kind) | KindBits(output.Kind) << OutputShift |
                                                (job->Output.Standard ? 0 : WritesFile));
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

  // The first stretch's text is taken as it is, not copied.
  keys.Text = std::move(stretches[0].Text.Text);
  for (std::size_t t = 1; t < threads; ++t) {
    TStretch& stretch = stretches[t];
    const std::size_t base = keys.Text.size();
    for (std::size_t i = stretch.Begin; i < stretch.End; ++i) {
      if (keys.InputKind(i) == files::KeyKind::Path) {
        MoveSpan(keys.Inputs[i].A, base);
        MoveSpan(keys.Inputs[i].B, base);
      }
      if (keys.OutputKind(i) == files::KeyKind::Path) {
        MoveSpan(keys.Outputs[i].A, base);
        MoveSpan(keys.Outputs[i].B, base);
      }
    }
    keys.Text += stretch.Text.Text;
    std::string().swap(stretch.Text.Text);
  }
  return keys;
}

// The jobs whose inputs' (or outputs') keys are comparable, in the order of
// their keys and, for one key, of the jobs.
std::vector<std::size_t> Sorted(const TKeys& keys, bool outputs) {
  const std::vector<TKey>& of = outputs ? keys.Outputs : keys.Inputs;
  auto kind = [&](std::size_t job) { return outputs ? keys.OutputKind(job) : keys.InputKind(job); };
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < of.size(); ++i)
    if (kind(i) != files::KeyKind::None) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys.Less(kind(a), of[a], kind(b), of[b]); });
  return order;
}

}  // namespace

std::vector<JobCheck> CheckJobs(std::size_t count, const JobAt& jobAt, unsigned workers) {
  const TKeys keys = LookAt(count, jobAt, workers);
  std::vector<JobCheck> checks(count);

  // An output against its own input, then against the first job that reads it.
  {
    const std::vector<std::size_t> readers = Sorted(keys, false);
    for (std::size_t i = 0; i < count; ++i) {
      const TKey& output = keys.Outputs[i];
      const files::KeyKind kind = keys.OutputKind(i);
      if (keys.Same(kind, output, keys.InputKind(i), keys.Inputs[i])) {
        checks[i] = {Conflict::SameFile, i};
        continue;
      }
      if (kind == files::KeyKind::None) continue;
      auto found = std::lower_bound(readers.begin(), readers.end(), output, [&](std::size_t job, const TKey& key) {
        return keys.Less(keys.InputKind(job), keys.Inputs[job], kind, key);
      });
      if (found != readers.end() && keys.Same(keys.InputKind(*found), keys.Inputs[*found], kind, output))
        checks[i] = {Conflict::AnotherInput, *found};
    }
  }

  // Of the jobs that write one file, the first that may write it does; each
  // later one is a second output. Standard output takes every job's output
  // in turn: it is no first writer.
  const std::vector<std::size_t> writers = Sorted(keys, true);
  auto same = [&](std::size_t a, std::size_t b) {
    return keys.Same(keys.OutputKind(a), keys.Outputs[a], keys.OutputKind(b), keys.Outputs[b]);
  };
  for (std::size_t from = 0; from < writers.size();) {
    std::size_t to = from + 1;
    while (to < writers.size() && same(writers[from], writers[to])) ++to;
    std::optional<std::size_t> first;
    for (std::size_t k = from; k < to; ++k) {
      JobCheck& check = checks[writers[k]];
      if (check.Found != Conflict::None) continue;
      if (first)
        check = {Conflict::SecondOutput, *first};
      else if (keys.Written(writers[k]))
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
