#pragma once

// The two formats, in one table: everything a command does differently for
// nef and chc.
#include <string>
#include <string_view>

#include "Orientation.h"
#include "ReverseProc.h"

namespace drawing {
class Sheet;
}

struct Format {
  std::string_view Name;
  // Every record reversed.
  TReverseProc Reverse;
  // Every record judged once read, reversed where the judge says so; with no
  // output, the file is read only.
  TConvertResult (*Orient)(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge);
  // Every record read and counted, and drawn as a panel of the sheet when
  // there is one; the file named in the panels as file.
  TConvertResult (*Draw)(TTokenReader& reader, drawing::Sheet* sheet, const std::string& file, std::size_t& records);
};

const Format* FindFormat(std::string_view name);
// The format named by a path's extension, in any case; nullptr if none.
const Format* FormatOfPath(const std::string& path);
