#include "efd/EfdOrientation.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "efd/CoefficientRow.h"
#include "shell/TokenValues.h"

double EfdWrittenValue(double value) noexcept {
  char text[16];
  std::size_t length = FormatCoefficient(value, text);
  // The text written is always a number.
  return *RealValue(std::string_view(text, length));
}

namespace efd {

orientation::Way WayOf(const Area& area) noexcept {
  using orientation::Way;
  // An infinite value leaves no contour to judge, as the drawing finds too.
  if (!std::isfinite(area.Sum)) return Way::Invalid;
  if (area.Sum > 0) return Way::CounterClockwise;
  if (area.Sum < 0) return Way::Clockwise;
  return Way::Degenerate;
}

std::string AreaText(const Area& area) {
  if (!std::isfinite(area.Sum)) return "";
  char text[48];
  const double value = area.Value();
  if (area.Sum == 0 || (std::isfinite(value) && std::abs(value) >= DBL_MIN)) {
    std::snprintf(text, sizeof text, "%.8g", value);
    return text;
  }
  // Beyond double's range: the decimal exponent and digits from the
  // logarithm, which holds them to some 1e-13.
  const double logarithm = std::log10(std::abs(area.Sum)) + area.Twos * std::log10(2.0);
  double exponent = std::floor(logarithm);
  double digits = std::pow(10.0, logarithm - exponent);
  std::snprintf(text, sizeof text, "%.7f", digits);
  if (text[0] == '1' && text[1] == '0') {  // rounded up to 10
    digits /= 10;
    exponent += 1;
  }
  std::snprintf(text, sizeof text, "%s%.8ge%+.0f", area.Sum < 0 ? "-" : "", digits, exponent);
  return text;
}

namespace {

class Judged final : public Transform {
public:
  explicit Judged(const orientation::Judge& judge) : Judge(judge) {}
  Pass Begin() override { return Pass::Decide; }
  bool Decide(std::string_view name, const Area& area) override {
    return Judge({name, WayOf(area), [&area] { return AreaText(area); }, false});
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
