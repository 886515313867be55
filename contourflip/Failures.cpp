#include "contourflip/Failures.h"

#include "contourflip/Escaped.h"
#include "contourflip/Formats.h"
#include "shell/ConvertResult.h"

namespace {

// "INPUT:LINE: " of a message about where the input stopped.
std::string Where(const Task& task, const conversion::Outcome& outcome) {
  return task.InputName + ":" + std::to_string(outcome.Line) + ": ";
}

std::string InRecord(const conversion::Outcome& outcome) {
  return outcome.RecordName.empty() ? std::string() : " (record " + Escaped(outcome.RecordName) + ")";
}

// The token a routine could not take, what it expected there, and what may
// explain it.
std::string Found(const conversion::Outcome& outcome) {
  if (outcome.Token.empty()) return {};
  std::string text = ": found \"" + Escaped(outcome.Token) + "\" where " + outcome.Expected + " was expected";
  if (!outcome.Note.empty()) text += "; " + outcome.Note;
  return text;
}

// The limit a chain too long went past, and how to raise it: the windows'
// limit is contourflip's too unless --max-codes says otherwise.
std::string Limit(const conversion::Outcome& outcome) {
  if (outcome.Result != crChainTooLong) return {};
  return ": more than " + std::to_string(ChainCodeLimit()) +
         " codes; --max-codes N raises the limit (--max-codes none lifts it)";
}

// What a format error left in an output file, so that a partial output is
// not taken for a whole one, nor an old one for new.
std::string Left(const Task& task, const conversion::Outcome& outcome) {
  if (!outcome.PartialOutput) return {};
  if (*outcome.PartialOutput == conversion::Partial::Discard) return "; " + task.OutputName + " left as it was";
  return "; " + task.OutputName + " holds only what came before the error";
}

}  // namespace

std::string Failure(const Task& task, const conversion::Outcome& outcome) {
  using conversion::Ending;
  const std::string& why = outcome.Reason;
  switch (outcome.End) {
  case Ending::NoPath:
  case Ending::SameFile:  // settled by the checks before the run
  case Ending::Done:
  case Ending::Cancelled:  // the progress line never cancels
    break;
  case Ending::InputNotOpened:
    return "cannot open input file " + task.InputName + ": " + why;
  case Ending::OutputNotOpened:
    return "cannot create output file " + task.OutputName + ": " + why;
  case Ending::FormatError:
  case Ending::LongWord:
    return Where(task, outcome) + why + InRecord(outcome) + Found(outcome) + Limit(outcome) + Left(task, outcome);
  case Ending::ReadError:
    return "cannot read input file " + task.InputName + ": " + why;
  case Ending::WriteError:
    return task.OutputName + ": " + std::string(WriteFailedText) + ": " + why;
  case Ending::NotFlushed:
    return task.OutputName + ": " + std::string(NotFlushedText) + " (" + why + "): it may not survive a crash";
  case Ending::OutputTaken:
    return task.InputName + ": not converted: " + task.OutputName + ": " + Escaped(why);
  case Ending::Failed: {
    std::string text = Where(task, outcome) + why + InRecord(outcome);
    if (!task.Job.Output.Standard) text += "; " + task.OutputName + " left as it was";
    return text;
  }
  }
  return {};
}

std::string ConflictText(const Task& task, const batch::JobCheck& check, const Task& other) {
  std::string text = task.InputName + ": ";
  switch (check.Found) {
  case batch::Conflict::None:
    break;
  case batch::Conflict::SameFile:
    text += std::string(SameFileText) + " (" + task.OutputName + ")";
    break;
  case batch::Conflict::AnotherInput:
    text += std::string(SameFileText) + " (" + task.OutputName + " is the input " + other.InputName + ")";
    break;
  case batch::Conflict::SecondOutput:
    text += "not converted: another input, " + other.InputName + ", is written to " + task.OutputName;
    break;
  }
  return text;
}
