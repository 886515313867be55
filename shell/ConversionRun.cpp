/*
 * Takes a conversion from its input to an output kept in place, alone or in a group. Convert opens
 * the input and then the output, runs the routine between them and hands over to Finish, which
 * decides whether the output is to be kept; KeepAll then flushes those outputs and puts them in
 * place. One Outcome travels through these stages, each of which may replace its ending, so its
 * Reason is worded again after the last change. Run joins the stages for one job, and
 * RunConversion checks the paths before it.
 */
#include "shell/ConversionRun.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace conversion {

namespace {

// How a routine that returned result ended, the reader's failure first.
Ending EndingOf(const TTokenReader& reader, TConvertResult result) noexcept {
  // The reader's failure outranks the result: a word too long ends as LongWord even if the routine
  // returned crDone.
  switch (reader.FailureKind()) {
  case TTokenReader::Failure::LongWord:
    return Ending::LongWord;
  case TTokenReader::Failure::ReadError:
    return Ending::ReadError;
  case TTokenReader::Failure::LongLine:  // the routine says what the line should have been
  case TTokenReader::Failure::None:
    break;
  }
  return result == crDone ? Ending::Done : Ending::FormatError;
}

// The words of the one Reason an outcome carries.
std::string ReasonOf(const Outcome& outcome) {
  switch (outcome.End) {
  case Ending::NoPath:
  case Ending::SameFile:
  case Ending::Done:
    return {};
  case Ending::FormatError:
    return std::string(ResultText(outcome.Result));
  case Ending::LongWord:
    return "word longer than " + std::to_string(TTokenReader::MaxTokenLength) + " characters";
  case Ending::Cancelled:
    return "cancelled";
  case Ending::InputNotOpened:
  case Ending::ReadError:
  case Ending::NotFlushed:
    return files::ErrorText(outcome.SystemError);
  case Ending::OutputNotOpened:
  case Ending::WriteError: {
    std::string text = files::ErrorText(outcome.SystemError);
    // A refusal in the folder "/tmp" reads "/tmp: " and then the system's message, so the user
    // does not look for the trouble at the output.
    if (!outcome.Where.Place.empty()) text = outcome.Where.Place + ": " + text;
    if (!outcome.Where.KeptAt.empty()) text += "; its old content is kept in " + outcome.Where.KeptAt;
    return text;
  }
  case Ending::OutputTaken:
    return outcome.Reason;  // which output it is, worded where it was found
  case Ending::Failed:
    return outcome.Reason;  // what was thrown
  }
  return {};
}

}  // namespace

// Can be applied again to a worded outcome: OutputTaken and Failed keep their Reason, the others
// have it rebuilt from the remaining fields. KeepAll relies on this after Finish.
Outcome Worded(Outcome outcome) {
  outcome.Reason = ReasonOf(outcome);
  return outcome;
}

namespace {

// Runs a routine or a pass, with what it throws as the run's failure.
template <class Body>
void Call(Outcome& outcome, const TTokenReader& reader, const Body& body) noexcept {
  // bad_alloc has to be caught before std::exception, its base, or its own message would never be
  // used.
  try {
    outcome.Result = body();
    outcome.End = EndingOf(reader, outcome.Result);
  } catch (const std::bad_alloc&) {
    outcome.End = Ending::Failed;
    outcome.Reason = "not enough memory";
  } catch (const std::exception& error) {
    outcome.End = Ending::Failed;
    outcome.Reason = error.what();
  } catch (...) {
    outcome.End = Ending::Failed;
    outcome.Reason = "unknown error";
  }
}

// Where the reading stopped, and how much it read.
void Read(Outcome& outcome, const TTokenReader& reader, const Source& source) {
  // Also called after the body threw, so that a failure still tells the line it happened at.
  outcome.Line = reader.Line();
  outcome.RecordName = reader.RecordName();
  outcome.Token = reader.Rejected();
  outcome.Expected = reader.Expected();
  outcome.Note = reader.Note();
  outcome.BytesRead = source.BytesRead();
}

}  // namespace

Outcome ReadThrough(const Place& input, const Pass& pass, const Source::TProgress& progress) {
  Outcome outcome;
  Source source;
  if (!source.Open(input, outcome.SystemError)) {
    outcome.End = Ending::InputNotOpened;
    return Worded(std::move(outcome));
  }
  source.SetProgress(progress);
  TTokenReader reader(source);
  Call(outcome, reader, [&] { return pass(reader); });
  Read(outcome, reader, source);
  // A cancelled source returns -1 just as a failed read does, so the reader cannot tell them
  // apart; the source's own flag decides, and comes first.
  if (source.Cancelled())
    outcome.End = Ending::Cancelled;
  else if (outcome.End == Ending::ReadError)
    outcome.SystemError = source.Error();
  return Worded(std::move(outcome));
}

Converted Convert(const Job& job, const TReverseProc& routine, const RunOptions& options) {
  Converted converted;
  converted.Order = options.Order;
  Outcome& outcome = converted.State;
  Source source;
  if (!source.Open(job.Input, outcome.SystemError)) {
    outcome.End = Ending::InputNotOpened;
    outcome = Worded(std::move(outcome));
    return converted;
  }
  // Created, or emptied, only once the input is open.
  auto target = std::make_unique<Target>();
  if (!target->Make(job.Output, outcome.SystemError)) {
    outcome.End = Ending::OutputNotOpened;
    outcome.Where = target->Failed();
    outcome = Worded(std::move(outcome));
    return converted;
  }
  source.SetProgress(options.Progress);

  TTokenReader reader(source);
  bool written = false;
  {
    // The writer refers to the target, so it is gone before the target is moved into Finish.
    TOutputFile output(*target);
    Call(outcome, reader, [&] { return routine(reader, output); });
    // Flushed even if the routine threw; Finish then ignores the result and lets Failed stand.
    written = output.Flush();
  }
  Read(outcome, reader, source);

  if (source.Cancelled())
    outcome.End = Ending::Cancelled;
  else if (outcome.End == Ending::ReadError)
    outcome.SystemError = source.Error();
  return Finish(std::move(outcome), std::move(target), written, options.Order, options.AtFormatError);
}

// output must not be null: when the outcome does not keep it, it is discarded here.
Converted Finish(Outcome outcome, std::unique_ptr<Target> output, bool written, std::size_t order,
                 Partial partial) {
  Converted converted{std::move(outcome), nullptr, order};
  Outcome& state = converted.State;
  // A lost write outranks Done, a format error or a read error. After it, StoppedByFormat is
  // false, so the partial output is not considered below and goes.
  if (!written && state.End != Ending::InputNotOpened && state.End != Ending::Failed && state.End != Ending::Cancelled) {
    state.End = Ending::WriteError;
    state.SystemError = output->Error();
    state.Where = output->Failed();
  }
  // Standard output and devices have what was written as the run went,
  // whatever is decided here.
  if (state.StoppedByFormat() && !output->Direct()) {
    // Settled before Written is asked, which reads PartialOutput: Discard makes it false for a
    // format error, and the output is dropped.
    if (partial == Partial::Discard)
      state.PartialOutput = Partial::Discard;
    else if (output->Size() != 0)
      state.PartialOutput = Partial::Keep;
  }
  if (state.Written())
    converted.Output = std::move(output);
  else
    output->Discard();
  state = Worded(std::move(state));
  return converted;
}

// Entries without an Output are passed over with their outcome untouched. claims may be null, as
// Run passes it, and then no clash between outputs is looked for.
void KeepAll(std::span<Converted> group, Claims* claims) {
  auto failed = [](Converted& converted, Ending end, int error) {
    converted.State.End = end;
    converted.State.SystemError = error;
  };
  std::vector<files::Handle*> unflushed;
  // Runs parallel to unflushed. If the second of three jobs writes to standard output, owners
  // holds the first and third, and the third's error is flushErrors[1].
  std::vector<Converted*> owners;
  for (Converted& converted : group)
    if (converted.Output != nullptr)
      if (files::Handle* file = converted.Output->Unflushed()) {
        unflushed.push_back(file);
        owners.push_back(&converted);
      }
  // On the disk before anything replaces an old output: a crash after
  // success never leaves an empty or cut output. A file that fails to
  // flush fails alone; its old output stays.
  std::vector<int> flushErrors(unflushed.size());
  files::FlushTogether(unflushed, flushErrors);
  auto flushError = [&](const Converted& converted) {
    const auto found = std::find(owners.begin(), owners.end(), &converted);
    return found == owners.end() ? 0 : flushErrors[static_cast<std::size_t>(found - owners.begin())];
  };

  std::vector<const files::Folder*> folders;
  for (Converted& converted : group) {
    if (converted.Output == nullptr) continue;
    int error = 0;
    std::string earlier;
    if (const int flushFailed = flushError(converted); flushFailed != 0) {
      failed(converted, Ending::WriteError, flushFailed);
    } else if (!converted.Output->Keep(error, claims, converted.Order, earlier)) {
      // Keep fills earlier only when a job before this one already holds the file, which tells a
      // lost claim from a refusal by the system.
      if (earlier.empty()) {
        failed(converted, Ending::WriteError, error);
        converted.State.Where = converted.Output->Failed();
      } else {
        TellTaken(converted.State, earlier);
      }
    } else if (const files::Folder* folder = converted.Output->Folder()) {
      folders.push_back(folder);
    }
  }
  // Each folder once, for all the names put in it.
  std::sort(folders.begin(), folders.end());
  // Compared by address: jobs given the same held folder share one pointer, while a folder that a
  // target opened for itself counts apart.
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const files::Folder* folder : folders) {
    int error = 0;
    if (files::FlushFolder(*folder, error)) continue;
    // The new outputs are kept all the same: told as they are.
    for (Converted& converted : group)
      if (converted.Output != nullptr && converted.Output->Folder() == folder)
        failed(converted, Ending::NotFlushed, error);
  }
  for (Converted& converted : group) {
    if (converted.Output == nullptr) continue;
    // After a successful Keep no temporary name is left to remove; after a failed one this clears
    // away the unfinished file.
    converted.Output->Discard();
    converted.Output.reset();
    converted.State = Worded(std::move(converted.State));
  }
}

void TellTaken(Outcome& outcome, const std::string& by) {
  outcome.End = Ending::OutputTaken;
  outcome.SystemError = EEXIST;
  outcome.Reason = "the file system makes it one file with " + by + ", an output of this run";
}

Outcome Run(const Job& job, const TReverseProc& routine, const RunOptions& options) {
  Converted converted = Convert(job, routine, options);
  KeepAll({&converted, 1}, nullptr);
  return std::move(converted.State);
}

Outcome RunConversion(std::string_view fromPath, std::string_view toPath, const TReverseProc& routine,
                      const RunOptions& options) {
  // A default Outcome already says NoPath.
  if (fromPath.empty() || toPath.empty()) return {};
  const Job job{Place::File(std::string(fromPath)), Place::File(std::string(toPath))};
  if (SameFile(job.Input, job.Output)) {
    Outcome outcome;
    outcome.End = Ending::SameFile;
    return outcome;
  }
  return Run(job, routine, options);
}

}  // namespace conversion
