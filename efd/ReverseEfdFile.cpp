/*
 * Runs efd::ConvertRecords with a transform that requests a reversing pass and accepts each
 * record.
 */
#include "efd/ReverseEfdFile.h"

#include "efd/EfdRecords.h"

namespace {

class ReverseEvery final : public efd::Transform {
public:
  Pass Begin() override { return Pass::Reverse; }
  // The area is ignored, so counter-clockwise contours are turned clockwise too.
  bool Decide(std::string_view, const efd::Area&) override { return true; }
};

}  // namespace

TConvertResult ReverseEfdFile(TTokenReader& reader, TOutputFile& output) {
  ReverseEvery reverse;
  return efd::ConvertRecords(reader, &output, reverse);
}
