#pragma once

#include <string>

#include "efd/EfdRecords.h"
#include "shell/Orientation.h"

// A coefficient as it reads back once written in the row format (8
// significant digits). Orientation is judged on these values, so that the
// orientation of a converted record is exactly the opposite of, or the same
// as, that of the record it came from.
double EfdWrittenValue(double value) noexcept;

namespace efd {

// By the area's sign, whatever its size.
orientation::Way WayOf(const Area& area) noexcept;

// The area as a report writes it, to eight significant digits, also where
// it lies beyond double's range; empty when it is not a number.
std::string AreaText(const Area& area);

// The pass that judges every record once it is read (its area taken from
// its values as written) and writes it reversed where judge says so. Without
// an output it reads only.
TConvertResult OrientRecords(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge);

}  // namespace efd
