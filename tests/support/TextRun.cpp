/*
 * Runs a pass from memory to memory and gathers its result, its output and the reader's last state
 * into one value that tests can compare and print.
 */
#include "tests/support/TextRun.h"

#include <utility>

#include "shell/TextInput.h"

std::ostream& operator<<(std::ostream& out, const TPassResult& pass) {
  return out << "result " << pass.Result << ", line " << pass.Line << ", record \"" << pass.Record << "\", failure "
             << static_cast<int>(pass.Failure) << ", rejected \"" << pass.Rejected << "\", expected \""
             << pass.Expected << "\", output\n"
             << pass.Output;
}

TPassResult RunPass(const TPass& pass, std::string_view text, std::size_t piece, TTokenReader::Paths paths) {
  TMemoryInput source(text, piece);
  TStringSink sink;
  TPassResult result;
  {
    TTokenReader reader(source);
    reader.SetPaths(paths);
    {
      // Destroyed before the sink's text is moved out below, so nothing can write to the sink
      // after that.
      TOutputFile output(sink);
      result.Result = pass(reader, output);
    }
    result.Line = reader.Line();
    result.Record = reader.RecordName();
    result.Failure = reader.FailureKind();
    result.Rejected = reader.Rejected();
    // Where both texts are empty this is "; " and not an empty string.
    result.Expected = std::string(reader.Expected()) + "; " + std::string(reader.Note());
  }
  result.Output = std::move(sink.Text);
  return result;
}

TConverted ConvertText(TReverseProc reverse, std::string_view input) {
  // The defaults apply: the text in one piece, with the widest paths.
  TPassResult pass = RunPass(reverse, input);
  return {pass.Result, std::move(pass.Output)};
}
