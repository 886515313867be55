#pragma once

// A pass over nef records that tells each record's fate by its place before
// its rows are read, as --align does: kept or reversed, with no harmonic
// turned, the even ones, the odd ones, or all, in turn. The tests and the
// fast-path fuzzer hold the in-place conversion of such fates to the exact
// one with it.
#include <string_view>

#include "efd/EfdRecords.h"

class TEfdFates final : public efd::Transform {
public:
  Pass Begin() override {
    Fate = Next++ % 8;
    return Fate % 2 != 0 ? Pass::Reverse : Pass::Keep;
  }
  bool Decide(std::string_view, const efd::Area&) override { return false; }
  efd::TurnedHarmonics Turned() const noexcept override { return static_cast<efd::TurnedHarmonics>(Fate / 2); }

private:
  int Next = 0;
  int Fate = 0;
};
