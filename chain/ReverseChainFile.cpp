/*
 * Runs the chain record loop with a transform that has every record reversed without looking at
 * its codes. The plain entry point fixes the limit at MaxCodes; the other takes it from its
 * caller.
 */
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
  return chain::ReverseRecords(reader, output, chain::MaxCodes);
}

namespace chain {

TConvertResult ReverseRecords(TTokenReader& reader, TOutputFile& output, std::size_t maxCodes) {
  ReverseEvery reverse;
  return ConvertRecords(reader, &output, reverse, maxCodes);
}

}  // namespace chain
