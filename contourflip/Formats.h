#pragma once

// The two formats, in one table: everything a command does differently for
// nef and chc.
#include <cstddef>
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
  // Whether --y-down changes the way its records run. Coefficients follow
  // the axes of the data they were computed from; chain codes name
  // directions on the screen (2 is up), which no y axis turns over.
  bool FollowsYAxis;
};

const Format* FindFormat(std::string_view name);
// The format of a file: the one given (--format), else the one its path's
// extension names, in any case. nullptr when neither tells, with why in
// problem, the file named by name.
const Format* FormatFor(std::string_view path, const std::string& name, const Format* given, std::string& problem);
// The same without the why.
const Format* FormatOf(std::string_view path, const Format* given);

// The most codes a chain may hold in this run (--max-codes): the windows'
// limit unless raised. Set once, before any file is read.
std::size_t ChainCodeLimit() noexcept;
void SetChainCodeLimit(std::size_t limit) noexcept;
// --max-codes' value: a whole number from 1 to the most codes a record is
// held with, or "none" for as many as that. False for anything else.
bool ParseChainCodeLimit(std::string_view text, std::size_t& limit);
// What --max-codes accepts, for its usage error.
std::string ChainCodeLimitRange();
