#include "ConversionRun.h"

#include <exception>
#include <new>

namespace conversion {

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

Outcome Run(const Job& job, const Routine& routine, const RunOptions& options) {
  Outcome outcome;
  Source source;
  if (!source.Open(job.Input, outcome.SystemError)) {
    outcome.End = Ending::InputNotOpened;
    return outcome;
  }
  // Created, or emptied, only once the input is open.
  Target target;
  if (!target.Open(job.Output, outcome.SystemError)) {
    outcome.End = Ending::OutputNotOpened;
    return outcome;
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
      outcome.Text = "not enough memory";
    } catch (const std::exception& error) {
      outcome.End = Ending::Failed;
      outcome.Text = error.what();
    } catch (...) {
      outcome.End = Ending::Failed;
      outcome.Text = "unknown error";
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
  if (!outcome.Written()) {
    target.Discard();
  } else if (int error = 0; !target.Commit(error)) {
    outcome.End = Ending::WriteError;
    outcome.SystemError = error;
  }
  return outcome;
}

Outcome RunConversion(std::string_view fromPath, std::string_view toPath, const Routine& routine,
                      const RunOptions& options) {
  if (fromPath.empty() || toPath.empty()) return {};
  const Job job{Place::File(std::string(fromPath)), Place::File(std::string(toPath))};
  if (CheckJobs({&job, 1}).front().Kind != Conflict::None) {
    Outcome outcome;
    outcome.End = Ending::SameFile;
    return outcome;
  }
  return Run(job, routine, options);
}

}  // namespace conversion
