#pragma once

#include "ReverseProc.h"

// Efdflip's reversal routine: reads a nef file of normalized elliptic Fourier
// descriptors and writes every contour traced the other way round, the b and d
// coefficients of each harmonic negated. Returns crDone or
// crCoefficientsMissing.
TConvertResult ReverseEfdFile(TTokenReader& reader, TOutputFile& output);

// The pieces of the nef writer that the orientation pass shares with the
// reversal, so that both write one layout.

// Reads the optional "#CONST" and "#HARMO" blocks, copying them to output
// when it is not null, and sets harmonics (20 without a "#HARMO" block).
// False when the input ends inside a block.
bool CopyEfdHeader(TTokenReader& reader, TOutputFile* output, int& harmonics);

// Writes one harmonic's row (a, b, c, d as given) and its line end.
void WriteEfdRow(TOutputFile& output, const double (&row)[4]) noexcept;
