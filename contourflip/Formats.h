#pragma once

// The two formats, in one table: everything a command does differently for
// nef and chc.
#include <string>
#include <string_view>

#include "shell/Orientation.h"
#include "shell/ReverseProc.h"

struct DrawPass;

struct Format {
  std::string_view Name;
  // Every record reversed: the format's TReverseProc, as a plain function
  // so that the table is a constant.
  TConvertResult (*Reverse)(TTokenReader& reader, TOutputFile& output);
  // Every record judged once read, reversed where the judge says so; with no
  // output, the file is read only.
  TConvertResult (*Orient)(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge);
  // Every record read, counted and drawn as the pass says.
  TConvertResult (*Draw)(TTokenReader& reader, DrawPass& pass);
};

const Format* FindFormat(std::string_view name);
// The format of a file: the one given (--format), else the one its path's
// extension names, in any case. nullptr when neither tells, with why in
// problem, the file named by name.
const Format* FormatFor(std::string_view path, const std::string& name, const Format* given, std::string& problem);
