#include "ConversionRun.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace conversion {

namespace {

Ending EndingOf(const TTokenReader& reader, TConvertResult result) noexcept {
  switch (reader.FailureKind()) {
  case TTokenReader::Failure::LongWord:
    return Ending::LongWord;
  case TTokenReader::Failure::ReadError:
    return Ending::ReadError;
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
  case Ending::OutputNotOpened:
  case Ending::ReadError:
  case Ending::WriteError:
    return files::ErrorText(outcome.SystemError);
  case Ending::OutputTaken:
    return outcome.Reason;  // which output it is
  case Ending::Failed:
    return outcome.Reason;  // what was thrown
  }
  return {};
}

Outcome Ended(Outcome outcome) {
  outcome.Reason = ReasonOf(outcome);
  return outcome;
}

}  // namespace

Outcome Run(const Job& job, const Routine& routine, const RunOptions& options) {
  Outcome outcome;
  Source source;
  if (!source.Open(job.Input, outcome.SystemError)) {
    outcome.End = Ending::InputNotOpened;
    return Ended(std::move(outcome));
  }
  // Created, or emptied, only once the input is open.
  Target target;
  if (!target.Open(job.Output, outcome.SystemError)) {
    outcome.End = Ending::OutputNotOpened;
    return Ended(std::move(outcome));
  }
  source.SetProgress(options.Progress);

  TTokenReader reader(source);
  bool written = false;
  {
    TOutputFile output(target);
    try {
      outcome.Result = routine(reader, output);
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
    written = output.Flush();
  }
  outcome.Line = reader.Line();
  outcome.RecordName = reader.RecordName();
  outcome.BytesRead = source.BytesRead();

  if (source.Cancelled()) {
    outcome.End = Ending::Cancelled;
  } else if (outcome.End != Ending::Failed && !written) {
    outcome.End = Ending::WriteError;
    outcome.SystemError = target.Error();
  } else if (outcome.End == Ending::ReadError) {
    outcome.SystemError = source.Error();
  }
  std::string earlier;
  if (!outcome.Written()) {
    target.Discard();
  } else if (int error = 0; !target.Commit(error, options.Outputs, earlier)) {
    outcome.End = earlier.empty() ? Ending::WriteError : Ending::OutputTaken;
    outcome.SystemError = error;
    if (!earlier.empty()) outcome.Reason = "the file system makes it one file with " + earlier + ", an output of this run";
  }
  return Ended(std::move(outcome));
}

Outcome RunConversion(std::string_view fromPath, std::string_view toPath, const Routine& routine,
                      const RunOptions& options) {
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
