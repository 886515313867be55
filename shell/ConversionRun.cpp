#include "ConversionRun.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "TextInput.h"
#include "TextOutput.h"
#include "TokenReader.h"

namespace fs = std::filesystem;

bool SameFile(std::string_view first, std::string_view second) {
  if (first == second) return true;
  fs::path a{std::string(first)};
  fs::path b{std::string(second)};
  std::error_code error;
  fs::path absoluteA = fs::absolute(a, error);
  if (!error) {
    fs::path absoluteB = fs::absolute(b, error);
    if (!error && absoluteA.lexically_normal() == absoluteB.lexically_normal()) return true;
  }
  bool same = fs::equivalent(a, b, error);
  return !error && same;
}

std::FILE* OpenInputFile(const std::string& path, int& error) {
  errno = 0;
  std::FILE* input = std::fopen(path.c_str(), "rb");
  if (input == nullptr) {
    error = errno;
    return nullptr;
  }
  std::error_code kindError;
  if (fs::is_directory(fs::path(path), kindError)) {
    // A folder opens for reading on some systems but is no input file.
    std::fclose(input);
    error = EISDIR;
    return nullptr;
  }
  return input;
}

std::FILE* OpenOutputFile(const std::string& path, int& error) {
  errno = 0;
  std::FILE* output = std::fopen(path.c_str(), "wb");
  if (output == nullptr) {
    error = errno;
    return nullptr;
  }
  std::setvbuf(output, nullptr, _IONBF, 0);
  return output;
}

TRunReport ConvertFiles(std::FILE* input, std::FILE* output, TReverseProc reverse) {
  TRunReport report;
  report.Stage = rsConverted;
  TFileInput source(input);
  TFileSink sink(output);
  TTokenReader reader(source);
  TOutputFile writer(sink);
  report.Result = reverse(reader, writer);
  report.Line = reader.Line();
  report.RecordName = reader.RecordName();
  if (!writer.Flush() || std::fflush(output) != 0) {
    report.WriteFailed = true;
    report.SystemError = writer.Error() != 0 ? writer.Error() : errno;
  } else if (reader.Failed()) {
    report.SystemError = reader.ReadError();
  }
  return report;
}

TMessage OutcomeMessage(const TRunReport& report) noexcept {
  return report.WriteFailed ? WriteFailedMessage : ResultMessage(report.Result);
}

TRunReport RunConversion(std::string_view fromPath, std::string_view toPath, TReverseProc reverse,
                         TMessageBox& messages) {
  TRunReport report;
  if (fromPath.empty() || toPath.empty()) return report;

  if (SameFile(fromPath, toPath)) {
    report.Stage = rsSameFile;
    messages.Show(SameFileMessage);
    return report;
  }

  int error = 0;
  std::FILE* input = OpenInputFile(std::string(fromPath), error);
  if (input == nullptr) {
    report.Stage = rsInputNotOpened;
    report.SystemError = error;
    return report;
  }
  std::FILE* output = OpenOutputFile(std::string(toPath), error);
  if (output == nullptr) {
    report.Stage = rsOutputNotOpened;
    report.SystemError = error;
    std::fclose(input);
    return report;
  }

  report = ConvertFiles(input, output, reverse);
  // Closed before the message, so that a failure to close is reported too.
  errno = 0;
  if (std::fclose(output) != 0 && !report.WriteFailed) {
    report.WriteFailed = true;
    report.SystemError = errno;
  }
  messages.Show(OutcomeMessage(report));
  std::fclose(input);
  return report;
}
