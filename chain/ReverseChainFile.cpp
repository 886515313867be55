#include "chain/ReverseChainFile.h"

#include "chain/ChainRecords.h"

namespace {

class ReverseEvery final : public chain::Transform {
public:
  Pass Begin() override { return Pass::Reverse; }
  bool Reverse(std::string_view, std::span<const std::int16_t>) override { return true; }
};

}  // namespace

TConvertResult ReverseChainFile(TTokenReader& reader, TOutputFile& output) {
  ReverseEvery reverse;
  return chain::ConvertRecords(reader, &output, reverse);
}
