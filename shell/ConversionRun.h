#pragma once

// The one conversion run behind every way in: the window's Convert, and each
// file of every command of contourflip. It opens the input and then the
// output, runs the routine between them, and keeps the output or
// leaves the old one as it was. It shows nothing: its outcome says what
// happened, and each front end tells its user.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/Endpoints.h"
#include "shell/ReverseProc.h"

namespace conversion {

// How the run ended, as its files were left. The routine's own result
// (TConvertResult) says how the records ended and is kept beside it in an
// Outcome. An ending is read from that result in one place only (Done or
// FormatError, the reader's failure first: EndingOf in ConversionRun.cpp);
// every other ending is the files' or the system's.
enum class Ending {
  NoPath,           // a path was empty: nothing opened
  SameFile,         // the output is the input: nothing opened
  InputNotOpened,   // no output created
  OutputNotOpened,
  Done,             // the routine reached the end of the input; output kept
  FormatError,      // the routine stopped at a format error; the partial output kept or not (Partial)
  LongWord,         // a word longer than the reader holds: a format error where it stands
  ReadError,        // reading failed: a format error where it happened, with the reason; old output kept
  WriteError,       // writing or keeping the output failed: old output left
  NotFlushed,       // the new output is kept, but its folder could not be flushed: a crash may lose it
  OutputTaken,      // the file system makes the output one file with another of the run: that one kept
  Cancelled,        // the progress callback said stop: old output kept
  Failed,           // something threw (memory, a record too large to hold): old output kept
};

// What a run does with an output its routine stopped writing at a format
// error (FormatError, LongWord). In a run of many files a cut output put in
// place would pass for a converted one among the others.
enum class Partial {
  Keep,     // put in the old output's place as far as it went, as the windows do
  Discard,  // the old output left as it was, or none where there was none
};

struct Outcome {
  Ending End = Ending::NoPath;
  // The routine's result; for a long word or a read error, that of the
  // position where it happened. The window names the ending by it.
  TConvertResult Result = crDone;
  // Why the run did not end as its input did, worded once for every front
  // end: the format error, the system's reason, or what was thrown. Empty
  // when it did (Done) or when nothing was opened (NoPath, SameFile).
  std::string Reason;
  // The system's error number behind Reason, where the system refused.
  int SystemError = 0;
  // Where it refused, when not at the output or the input: the folder for
  // work in progress. Where the old content of an output copied over was
  // left, when it could not be put back.
  files::CopyFailure Where;
  // The line (from 1) where the reader stopped, and the record it was in.
  long Line = 0;
  std::string RecordName;
  // For a token the routine could not take: the token, what it expected
  // there, and what may explain it (each may be empty).
  std::string Token;
  std::string Expected;
  std::string Note;
  std::uint64_t BytesRead = 0;
  // After a format error, what became of what the routine wrote to a file:
  // Keep when something took the old output's place, Discard when the old
  // output was left as it was. None for standard output and devices, which
  // have it as it was written, and for a partial output that was empty.
  std::optional<Partial> PartialOutput;

  bool Succeeded() const noexcept { return End == Ending::Done; }
  bool StoppedByFormat() const noexcept { return End == Ending::FormatError || End == Ending::LongWord; }
  // Whether the output now holds what the routine wrote, all of it or, after
  // a format error, as far as it went.
  bool Written() const noexcept {
    return End == Ending::Done || End == Ending::NotFlushed ||
           (StoppedByFormat() && PartialOutput != Partial::Discard);
  }
};

// The outcome with its Reason worded for its ending, as a run words it.
Outcome Worded(Outcome outcome);

struct RunOptions {
  // After every block read: the bytes read so far and the input's size (0
  // when unknown). Returning false cancels the run.
  Source::TProgress Progress;
  // Where the job stands among the jobs of a run of many.
  std::size_t Order = 0;
  // What a format error leaves at the output.
  Partial AtFormatError = Partial::Keep;
};

// A job: where it reads, and where it writes.
struct Job {
  Place Input;
  Place Output;
};

// Runs one job whose places have been checked against each other
// (SameFile, or a batch's checks).
Outcome Run(const Job& job, const TReverseProc& routine, const RunOptions& options = {});

// A pass that reads an input and writes nothing of its own through the run
// (a count, or a drawing of many files into one picture): the input opened
// and read as Run reads it, with what the pass throws caught as Run catches
// it.
using Pass = std::function<TConvertResult(TTokenReader& reader)>;
Outcome ReadThrough(const Place& input, const Pass& pass, const Source::TProgress& progress = {});

// The same in two steps, so that a run of many jobs can keep a group of
// outputs together: the job run up to an output that is complete, not yet
// kept (Output), or no output to keep.
struct Converted {
  Outcome State;
  std::unique_ptr<Target> Output;
  std::size_t Order = 0;
};
Converted Convert(const Job& job, const TReverseProc& routine, const RunOptions& options = {});
// The end of a job once its writer has been flushed (written: whether that
// worked), as Convert ends its own: a write error unless the input was not
// opened, the routine threw or the run was cancelled; the output left to be
// kept when the outcome keeps it (after a format error, as partial says),
// discarded otherwise; the outcome worded. For a front end that writes an
// output of its own from passes (a drawing's pages).
Converted Finish(Outcome outcome, std::unique_ptr<Target> output, bool written, std::size_t order = 0,
                 Partial partial = Partial::Keep);
// Keeps each output of the group and gives each its outcome; the outputs
// are flushed together, with one wait for all where the system can, and
// each folder once.
void KeepAll(std::span<Converted> group, Claims* claims);
// The outcome of a job of a run whose output a job before it took later
// (Claims), as it is told.
void TellTaken(Outcome& outcome, const std::string& by);

// One press of Convert: nothing when a path is empty, SameFile when the
// output is the input, otherwise Run.
Outcome RunConversion(std::string_view fromPath, std::string_view toPath, const TReverseProc& routine,
                      const RunOptions& options = {});

}  // namespace conversion
