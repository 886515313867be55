#pragma once

// Where a normalised record starts: at either end of its first ellipse's
// major axis, which nothing in a nef file records. Moving the start to the
// other end negates the even harmonics and keeps the odd ones, so only the
// even harmonics tell the two ends apart. StartAlignment gathers the even
// harmonics of every record of a data set, finds the groups of records whose
// ends can be told, and says for each record whether to move its start.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "efd/EfdRecords.h"
#include "shell/Orientation.h"

namespace efd {

// What a record is, as far as its start goes.
enum class StartStanding : std::uint8_t {
  Normalised,     // a1 = 1, b1 = c1 = 0
  TurnedBack,     // a1 = -1: normalised with the figure left turned half round
  NotNormalised,  // anything else, a value that is not finite, or no area
};

// What becomes of a record's start.
enum class StartVerdict : std::uint8_t { Kept, Moved, Undecided, NotNormalised };
std::string_view NameOf(StartVerdict verdict) noexcept;

// Which way the records' y points: a group's end is chosen from its mean
// record as a person sees it, and seen with y down that record is mirrored,
// which turns its skew along y (and more) the other way.
enum class YAxis : std::uint8_t { Up, Down };

// How the common end of a group was chosen.
enum class EndRule : std::uint8_t {
  MomentX,          // the third moment of the mean record's area along x
  MomentY,          // ... along y
  FarthestPoint,    // the side of the point farthest from the centroid
  EvenCoefficient,  // the sign of the largest even coefficient
  Unclear,          // that sign, though nothing was clear
  AsFirstGroup,     // the first group's, which its mean agrees with
};
std::string_view NameOf(EndRule rule) noexcept;

struct StartGroup {
  std::size_t Records = 0;
  double Separation = 0;  // mu / sigma of the records' projections
  EndRule Rule = EndRule::Unclear;
  // A later group whose mean agrees with the first's neither way: its end is
  // its own, and how it relates to the first's is not known.
  bool RelationUndetermined = false;
};

class StartAlignment {
public:
  // A first ellipse this close to a circle has no major axis to trust.
  static constexpr double NearCircle = 0.85;

  // Room for the even harmonics of this many bytes of nef text in the row
  // format's layout, taken before the first Add so that they are not moved
  // as they grow: room not used is never touched.
  void Expect(std::uint64_t bytes);
  // Adds the next record, as read, with its signed area.
  void Add(std::span<const Harmonic> rows, const Area& area);
  // Finds the groups and each record's verdict; once, after the last Add.
  void Align(YAxis y = YAxis::Up);

  std::size_t Records() const noexcept { return Facts.size(); }
  StartVerdict Verdict(std::size_t record) const noexcept;
  bool TurnedBack(std::size_t record) const noexcept { return Facts[record].Standing == StartStanding::TurnedBack; }
  // The way the record runs, as its area said when it was added.
  orientation::Way Way(std::size_t record) const noexcept { return static_cast<orientation::Way>(Facts[record].Way); }
  bool NearlyCircular(std::size_t record) const noexcept { return Facts[record].NearCircle; }
  // The group of a decided record, from 1; 0 for none.
  std::size_t GroupOf(std::size_t record) const noexcept { return Facts[record].Group; }
  // The log-odds that the record's end is told right, from the last round
  // of the method it took part in; 0 where it took part in none.
  double LogOdds(std::size_t record) const noexcept { return Facts[record].LogOdds; }
  // The harmonics to write turned, so that the record starts at its group's
  // end, and runs its own way unless reversed.
  TurnedHarmonics Turned(std::size_t record) const noexcept;

  const std::vector<StartGroup>& Groups() const noexcept { return Found; }

private:
  // A few bytes a record beside its even harmonics.
  struct Fact {
    StartStanding Standing = StartStanding::NotNormalised;
    bool NearCircle = false;
    std::int8_t Sign = 0;  // the end it is given in the method: +1 or -1
    std::uint8_t Way = 0;  // an orientation::Way
    std::uint32_t Group = 0;
    float LogOdds = 0;
  };

  std::span<const float> Block(std::size_t record) const noexcept;
  // The direction along which the records listed separate, taken off the
  // (orthonormal) directions of basis, and each record's side of it; empty
  // when they do not spread off basis at all.
  std::vector<double> Separate(std::span<const std::size_t> records, const std::vector<std::vector<double>>& basis,
                               std::vector<std::int8_t>& sign) const;
  // Whether the group a later round found along m holds across two halves
  // of the records; lowers each record's log-odds to what the other half's
  // direction gives it, or to 0 where that puts it on the other side.
  bool HoldsAcrossHalves(std::span<const std::size_t> pool, const std::vector<std::vector<double>>& basis,
                         const std::vector<double>& m, std::span<const std::int8_t> sign, std::size_t fewest,
                         std::vector<double>& logOdds) const;

  std::vector<Fact> Facts;
  // The even harmonics of every record, counter-clockwise and turned back:
  // a2, b2, c2, d2, a4, ... as floats, one record after another.
  std::vector<float> Even;
  std::vector<std::uint64_t> Offsets{0};
  std::size_t Dimension = 0;  // the longest even block
  // The sum of the odd harmonics of the records analysed, taken the same
  // way, and how many: with a group's mean even block, its mean record.
  std::vector<double> OddSum;
  std::size_t OddCount = 0;
  std::vector<StartGroup> Found;
  std::vector<std::int8_t> GroupEnd;  // +1 or -1, by group
};

}  // namespace efd
