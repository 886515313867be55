#pragma once

// The frame of both formats' fastest path: records exactly as the routines
// write them are converted where they stand in the reader's buffer, and a
// buffer's worth of them goes to the output with one write from there.
#include <cstddef>
#include <string_view>

#include "shell/TextOutput.h"
#include "shell/TokenReader.h"

namespace in_buffer {

// What a format's step made of the record that starts at the text it was
// given.
struct TRecord {
  // Past the record's last line end, when it was converted where it stands;
  // null when it was not.
  const char* End = nullptr;
  // The record's last token and its line ends, for the reader to take.
  const char* LastToken = nullptr;
  const char* LastTokenEnd = nullptr;
  long LineEnds = 0;
  // When it was not converted: the end of the bytes the step looked at, or
  // Stop when reading on could not help.
  const char* Needed = nullptr;
  bool Stop = false;
};

// Runs step over the records after the last token read until one is not
// converted, writes those that were (to output, where there is one), and
// takes them as read. A record cut by the end of the buffer is read on: the
// records before it are written first, since reading ahead may move the
// buffer's bytes.
template <class Step>
void ConvertWhereTheyStand(TTokenReader& reader, TOutputFile* output, Step step) {
  for (;;) {
    std::string_view ahead = reader.Ahead();
    if (ahead.empty()) return;
    const char* const end = ahead.data() + ahead.size();
    // The line end after the last token read, whose output is written.
    const char* next = token_bytes::PastLineEnd(ahead.data());
    if (next == nullptr) return;
    const char* const first = next;
    TRecord last;
    TRecord record;
    long lineEnds = 0;
    while ((record = step(next)).End != nullptr) {
      last = record;
      lineEnds += record.LineEnds;
      next = record.End;
    }
    if (next != first) {
      if (output != nullptr) output->WriteFrom(first, static_cast<std::size_t>(next - first));
      reader.TakeCounted(last.LastToken, last.LastTokenEnd, lineEnds);
      if (output != nullptr && output->Failed()) return;
    }
    if (record.Stop || record.Needed <= end || !reader.ReadAhead()) return;
  }
}

}  // namespace in_buffer
