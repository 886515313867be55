#include "EfdOrientation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "CoefficientRow.h"
#include "TokenValues.h"

double EfdSignedArea(std::span<const efd::Harmonic> harmonics) noexcept {
  double sum = 0.0;
  double n = 0.0;
  for (const efd::Harmonic& h : harmonics) {
    n += 1.0;
    sum += n * (h[0] * h[3] - h[1] * h[2]);
  }
  return std::numbers::pi * sum;
}

double EfdWrittenValue(double value) noexcept {
  char text[16];
  std::size_t length = FormatCoefficient(value, text);
  // The text written is always a number.
  return *RealValue(std::string_view(text, length));
}

namespace efd {

orientation::Way WayOf(double area) noexcept {
  using orientation::Way;
  if (std::isnan(area)) return Way::Invalid;
  if (area > 0) return Way::CounterClockwise;
  if (area < 0) return Way::Clockwise;
  return Way::Degenerate;
}

std::string AreaText(double area) {
  if (std::isnan(area)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", area);
  return text;
}

namespace {

class Judged final : public Transform {
public:
  explicit Judged(const orientation::Judge& judge) : Judge(judge) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, double area) override {
    return Judge({name, WayOf(area), AreaText(area), false});
  }

private:
  const orientation::Judge& Judge;
};

}  // namespace

TConvertResult OrientRecords(TTokenReader& reader, TOutputFile* output, const orientation::Judge& judge) {
  Judged judged(judge);
  return ConvertRecords(reader, output, judged);
}

}  // namespace efd
