#pragma once

#include "shell/ReverseProc.h"

// Efdflip's reversal routine: reads a nef file of normalized elliptic Fourier
// descriptors and writes every contour traced the other way round, the b and d
// coefficients of each harmonic negated. Returns crDone or
// crCoefficientsMissing.
TConvertResult ReverseEfdFile(TTokenReader& reader, TOutputFile& output);
