#pragma once

// contourflip --draw: every record of the files as one SVG picture.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <span>
#include <string_view>

#include "contourflip/Drawing.h"
#include "contourflip/Tasks.h"

// What --draw was asked for beyond its files.
struct DrawOptions {
  // The records' y points down (image coordinates).
  bool YDown = false;
  // The orientation the summary holds the records to (--to).
  orientation::Way Wanted = orientation::Way::CounterClockwise;
  // The looks drawn (--only); the summary counts every record.
  std::array<bool, drawing::Looks> Drawn = {true, true, true, true, true};
};

// "cw,open": the looks by their tags; false for a word that names none.
bool ParseLooks(std::string_view list, std::array<bool, drawing::Looks>& looks);

// Draws the records of the files, in order, into output. A file that holds a
// format error, or cannot be read to its end, ends the drawing there with
// the message a conversion gives, and the panels before it are kept; a chain
// too long or with a code that is none is drawn invalid, and the drawing
// goes on after its terminal.
// Each file is read twice, first to count its records for the sheet's size
// and its summary, so that the picture is written as the records are read.
int DrawFiles(std::span<const std::string_view> files, const std::string& output, const Format* forced,
              const DrawOptions& options);
// The same for tasks that each read a file into output, with its format.
int DrawTasks(std::span<const Task> tasks, const std::string& output, const DrawOptions& options);

// One pass over a file for the drawing: every record read is counted in the
// summary, when there is one, and drawn on the sheet, when there is one and
// its look is drawn.
struct DrawPass {
  const DrawOptions& Options;
  drawing::Summary* Summary = nullptr;
  drawing::Sheet* Sheet = nullptr;
  std::size_t Panels = 0;  // of this file, drawn or to be drawn

  // Counts a record of this look; whether to draw it.
  bool Take(drawing::Look look, std::string_view name);
};

// The passes of the two formats.
TConvertResult DrawEfdRecords(TTokenReader& reader, DrawPass& pass);
TConvertResult DrawChainRecords(TTokenReader& reader, DrawPass& pass);
