#include "efd/EfdStartAlignment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "efd/EfdOrientation.h"

namespace efd {

namespace {

// Written with eight significant digits, a normalised first harmonic reads
// back as 1, 0, 0 or within a rounding of it; anything farther off was not
// normalised.
constexpr double NormalisedTolerance = 1e-3;
// The separation a set needs (mu / sigma) and the log-odds a record needs
// (99 to 1) to be decided.
constexpr double LeastSeparation = 1.25;
const double LeastLogOdds = std::log(99.0);
// A new group must point elsewhere than every group found before it.
constexpr double SameDirection = 0.5;
// A later group takes the first group's end where their means agree so well.
constexpr double AgreesWithFirst = 0.3;
// How clear a measure of the mean record must be to choose the end by it.
constexpr double Clear = 0.02;
constexpr int MeanRecordPoints = 256;

// Four sums side by side, one for each value of a harmonic, so that no sum
// waits for the one before: the analysis is mostly this. Negating the block
// negates the result exactly.
double Dot(std::span<const float> block, const std::vector<double>& v) noexcept {
  double sums[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= block.size(); i += 4)
    for (std::size_t j = 0; j < 4; ++j) sums[j] += block[i + j] * v[i + j];
  for (; i < block.size(); ++i) sums[0] += block[i] * v[i];
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

double Norm(const std::vector<double>& v) noexcept {
  double sum = 0;
  for (double x : v) sum += x * x;
  return std::sqrt(sum);
}

double Cosine(const std::vector<double>& a, const std::vector<double>& b) noexcept {
  double dot = 0;
  for (std::size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
  const double norms = Norm(a) * Norm(b);
  return norms > 0 ? dot / norms : 0;
}

// The leading eigenvector of the symmetric matrix s (d by d), by power
// iteration from its diagonal, which no record's end changes; empty when s
// is zero.
std::vector<double> LeadingEigenvector(const std::vector<double>& s, std::size_t d) {
  std::vector<double> v(d);
  for (std::size_t i = 0; i < d; ++i) v[i] = s[i * d + i];
  double norm = Norm(v);
  if (norm == 0) return {};
  for (double& x : v) x /= norm;
  std::vector<double> w(d);
  for (int round = 0; round < 2000; ++round) {
    for (std::size_t i = 0; i < d; ++i) {
      double sum = 0;
      for (std::size_t j = 0; j < d; ++j) sum += s[i * d + j] * v[j];
      w[i] = sum;
    }
    norm = Norm(w);
    if (norm == 0) return {};
    double change = 0;
    for (std::size_t i = 0; i < d; ++i) {
      w[i] /= norm;
      change = std::max(change, std::abs(w[i] - v[i]));
    }
    v.swap(w);
    if (change < 1e-13) break;
  }
  return v;
}

// v off the unit vector q.
void TakeOff(std::vector<double>& v, const std::vector<double>& q) noexcept {
  double along = 0;
  for (std::size_t i = 0; i < v.size(); ++i) along += v[i] * q[i];
  for (std::size_t i = 0; i < v.size(); ++i) v[i] -= along * q[i];
}

// The symmetric matrix s (d by d) off the unit vector q on both sides:
// the sum of e e^T of the records' blocks taken off q.
void TakeOff(std::vector<double>& s, std::size_t d, const std::vector<double>& q) {
  std::vector<double> w(d);
  double c = 0;
  for (std::size_t a = 0; a < d; ++a) {
    for (std::size_t b = 0; b < d; ++b) w[a] += s[a * d + b] * q[b];
    c += q[a] * w[a];
  }
  for (std::size_t a = 0; a < d; ++a)
    for (std::size_t b = 0; b < d; ++b) s[a * d + b] += -q[a] * w[b] - w[a] * q[b] + q[a] * c * q[b];
}

// Projections fitted as a mixture of two normals at -mu and +mu with one
// variance, by their second and fourth moments.
struct Mixture {
  double Mu = 0;
  double Variance = 0;
  double Separation = 0;  // mu / sigma
  double Kurtosis = 0;    // M4 / M2^2: 3 for one normal, down to 1 for two points
  double Count = 0;

  // The log-odds that a projection p lies on the side of its sign.
  double LogOdds(double p) const noexcept {
    constexpr double Infinite = std::numeric_limits<double>::infinity();
    return Variance > 0 ? 2 * Mu * std::abs(p) / Variance : Mu > 0 && p != 0 ? Infinite : 0;
  }

  // Whether the projections spread flatter than a normal sample of as many
  // does but once in forty: their kurtosis at least two standard errors
  // below its mean for such a sample. Two groups look so; a few values may
  // look so by chance, however they lie, and the fewer the more.
  bool FlatterThanChance() const noexcept {
    const double n = Count;
    if (Kurtosis == 0 || n < 4) return false;
    const double mean = 3 * (n - 1) / (n + 1);
    const double variance = 24 * n * (n - 2) * (n - 3) / ((n + 1) * (n + 1) * (n + 3) * (n + 5));
    return Kurtosis <= mean - 2 * std::sqrt(variance);
  }
};

Mixture Fit(std::span<const double> p) {
  double m2 = 0;
  double m4 = 0;
  for (double x : p) {
    m2 += x * x;
    m4 += x * x * x * x;
  }
  Mixture fit;
  fit.Count = static_cast<double>(p.size());
  m2 /= fit.Count;
  m4 /= fit.Count;
  const double q = (3 * m2 * m2 - m4) / 2;
  fit.Mu = q > 0 ? std::pow(q, 0.25) : 0;
  fit.Variance = std::max(m2 - fit.Mu * fit.Mu, 0.0);
  constexpr double Infinite = std::numeric_limits<double>::infinity();
  fit.Separation = fit.Variance > 0 ? fit.Mu / std::sqrt(fit.Variance) : fit.Mu > 0 ? Infinite : 0;
  fit.Kurtosis = m2 > 0 ? m4 / (m2 * m2) : 0;
  return fit;
}

// Which of two halves a record falls in, from the magnitudes of its even
// block's values: neither its end nor the order of the files changes it.
int HalfOf(std::span<const float> block) noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  for (float value : block) hash = (hash ^ std::bit_cast<std::uint32_t>(std::abs(value))) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return static_cast<int>(hash & 1);
}

// The side of the mean record that marks its end: +1 where the record
// already starts at it, -1 where its start belongs at the other end, with
// the measure that told. Turning the record half round changes the sign of
// each measure, so each tells the two ends apart where it is clear.
struct EndChoice {
  int Sign = 1;
  EndRule Rule = EndRule::Unclear;
};

EndChoice EndOf(std::span<const Harmonic> mean) {
  std::vector<double> x(MeanRecordPoints);
  std::vector<double> y(MeanRecordPoints);
  for (int k = 0; k < MeanRecordPoints; ++k) {
    double px = 0;
    double py = 0;
    for (std::size_t n = 1; n <= mean.size(); ++n) {
      const double angle = 2 * std::numbers::pi * static_cast<double>(n) * k / MeanRecordPoints;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      const Harmonic& h = mean[n - 1];
      px += h[0] * c + h[1] * s;
      py += h[2] * c + h[3] * s;
    }
    x[static_cast<std::size_t>(k)] = px;
    y[static_cast<std::size_t>(k)] = py;
  }
  // The polygon's area and centroid, then its second and third moments
  // about the centroid, each axis by Green's theorem.
  double area = 0;
  double cx = 0;
  double cy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::size_t j = (i + 1) % x.size();
    const double cross = x[i] * y[j] - x[j] * y[i];
    area += cross / 2;
    cx += cross * (x[i] + x[j]) / 6;
    cy += cross * (y[i] + y[j]) / 6;
  }
  if (area != 0) {
    cx /= area;
    cy /= area;
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] -= cx;
    y[i] -= cy;
  }
  // The third moment along an axis, as a skewness: clear or not whatever
  // the record's size.
  auto skewness = [&](const std::vector<double>& u) {
    double m2 = 0;
    double m3 = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      const std::size_t j = (i + 1) % u.size();
      const double cross = x[i] * y[j] - x[j] * y[i];
      m2 += cross * (u[i] * u[i] + u[i] * u[j] + u[j] * u[j]) / 12;
      m3 += cross * (u[i] + u[j]) * (u[i] * u[i] + u[j] * u[j]) / 20;
    }
    if (area == 0 || m2 / area <= 0) return 0.0;
    return m3 / area / std::pow(m2 / area, 1.5);
  };
  const double alongX = skewness(x);
  if (std::abs(alongX) >= Clear) return {alongX > 0 ? 1 : -1, EndRule::MomentX};
  const double alongY = skewness(y);
  if (std::abs(alongY) >= Clear) return {alongY > 0 ? 1 : -1, EndRule::MomentY};

  double farthest[2] = {0, 0};  // on the side of +x and of -x
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double r = std::hypot(x[i], y[i]);
    double& side = farthest[x[i] >= 0 ? 0 : 1];
    side = std::max(side, r);
  }
  const double reach = std::max(farthest[0], farthest[1]);
  if (reach > 0 && std::abs(farthest[0] - farthest[1]) >= Clear * reach)
    return {farthest[0] > farthest[1] ? 1 : -1, EndRule::FarthestPoint};

  double largest = 0;
  for (std::size_t n = 2; n <= mean.size(); n += 2)
    for (double value : mean[n - 1])
      if (std::abs(value) > std::abs(largest)) largest = value;
  return {largest < 0 ? -1 : 1, std::abs(largest) >= Clear ? EndRule::EvenCoefficient : EndRule::Unclear};
}

}  // namespace

std::string_view NameOf(StartVerdict verdict) noexcept {
  switch (verdict) {
  case StartVerdict::Kept: return "kept";
  case StartVerdict::Moved: return "moved";
  case StartVerdict::Undecided: return "undecided";
  case StartVerdict::NotNormalised: return "not normalised";
  }
  return "";
}

std::string_view NameOf(EndRule rule) noexcept {
  switch (rule) {
  case EndRule::MomentX: return "the third moment of its mean along x";
  case EndRule::MomentY: return "the third moment of its mean along y";
  case EndRule::FarthestPoint: return "the farthest point of its mean";
  case EndRule::EvenCoefficient: return "the largest even coefficient of its mean";
  case EndRule::Unclear: return "the largest even coefficient of its mean, though nothing is clear";
  case EndRule::AsFirstGroup: return "the first group's, which its mean agrees with";
  }
  return "";
}

std::span<const float> StartAlignment::Block(std::size_t record) const noexcept {
  return {Even.data() + Offsets[record], static_cast<std::size_t>(Offsets[record + 1] - Offsets[record])};
}

void StartAlignment::Expect(std::uint64_t bytes) {
  // A row is 62 bytes; every other one keeps four floats.
  Even.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes / 31 + 1024, Even.max_size())));
}

void StartAlignment::Add(std::span<const Harmonic> rows, const Area& area) {
  Fact fact;
  const orientation::Way way = WayOf(area);
  fact.Way = static_cast<std::uint8_t>(way);
  const bool finite = std::all_of(rows.begin(), rows.end(), [](const Harmonic& h) {
    return std::all_of(h.begin(), h.end(), [](double v) { return std::isfinite(v); });
  });
  if (!rows.empty() && finite && (way == orientation::Way::CounterClockwise || way == orientation::Way::Clockwise)) {
    const Harmonic& first = rows[0];
    if (std::abs(first[1]) <= NormalisedTolerance && std::abs(first[2]) <= NormalisedTolerance) {
      if (std::abs(first[0] - 1) <= NormalisedTolerance) fact.Standing = StartStanding::Normalised;
      if (std::abs(first[0] + 1) <= NormalisedTolerance) fact.Standing = StartStanding::TurnedBack;
    }
  }
  if (fact.Standing != StartStanding::NotNormalised) {
    fact.NearCircle = std::abs(rows[0][3]) > NearCircle;
    // Every record is taken counter-clockwise and the right way up, so that
    // only its end is left to tell.
    const double turn = fact.Standing == StartStanding::TurnedBack ? -1 : 1;
    const double reverse = way == orientation::Way::Clockwise ? -1 : 1;
    const double signs[4] = {turn, turn * reverse, turn, turn * reverse};
    const std::size_t oddSlots = 4 * ((rows.size() + 1) / 2);
    if (OddSum.size() < oddSlots) OddSum.resize(oddSlots);
    for (std::size_t n = 1; n <= rows.size(); ++n)
      for (std::size_t i = 0; i < 4; ++i) {
        const double value = signs[i] * rows[n - 1][i];
        if (n % 2 == 0)
          Even.push_back(static_cast<float>(value));
        else
          OddSum[(n - 1) / 2 * 4 + i] += value;
      }
    ++OddCount;
  }
  Offsets.push_back(Even.size());
  Dimension = std::max(Dimension, static_cast<std::size_t>(Offsets.back() - Offsets[Offsets.size() - 2]));
  Facts.push_back(fact);
}

std::vector<double> StartAlignment::Separate(std::span<const std::size_t> records,
                                             const std::vector<std::vector<double>>& basis,
                                             std::vector<std::int8_t>& sign) const {
  // 1. The direction along which the records' even blocks spread most.
  const std::size_t d = Dimension;
  std::vector<double> s(d * d);
  for (std::size_t i : records) {
    const std::span<const float> e = Block(i);
    for (std::size_t a = 0; a < e.size(); ++a)
      for (std::size_t b = 0; b <= a; ++b) s[a * d + b] += static_cast<double>(e[a]) * e[b];
  }
  for (std::size_t a = 0; a < d; ++a)
    for (std::size_t b = 0; b < a; ++b) s[b * d + a] = s[a * d + b];
  for (const std::vector<double>& q : basis) TakeOff(s, d, q);
  const std::vector<double> u = LeadingEigenvector(s, d);
  if (u.empty()) return {};
  sign.assign(records.size(), 1);

  // 2. Each record on the side of the mean of all; |m| grows with every
  // round that turns one, so the rounds end. A round moves m by little, and
  // e . m by at most |e| times that: a record whose e . m, as last worked
  // out, lies farther from zero than all the moves since could not turn,
  // and is passed over. m moves by the records turned.
  std::vector<double> m(d);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::span<const float> e = Block(records[k]);
    if (Dot(e, u) < 0) sign[k] = -1;
    for (std::size_t a = 0; a < e.size(); ++a) m[a] += sign[k] * static_cast<double>(e[a]);
  }
  for (const std::vector<double>& q : basis) TakeOff(m, q);
  std::vector<double> along(records.size());  // e . m as last worked out
  std::vector<float> length(records.size());  // |e|, a little over
  std::vector<float> since(records.size());   // moved, when along was worked out, to a float's rounding
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::span<const float> e = Block(records[k]);
    along[k] = Dot(e, m);
    double squares = 0;
    for (float value : e) squares += static_cast<double>(value) * value;
    length[k] = static_cast<float>(std::sqrt(squares) * (1 + 1e-6));
  }
  double moved = 0;  // the sum of |m's moves|
  std::vector<double> move(d);
  for (;;) {
    std::fill(move.begin(), move.end(), 0.0);
    bool turned = false;
    // The rounding of a product of e and m, and of the moves summed.
    const double slack = 1e-9 * Norm(m);
    for (std::size_t k = 0; k < records.size(); ++k) {
      const std::span<const float> e = Block(records[k]);
      if (std::abs(along[k]) <= length[k] * (moved - since[k] + 1e-6 * moved + slack)) {
        along[k] = Dot(e, m);
        since[k] = static_cast<float>(moved);
      }
      if (sign[k] * along[k] < 0) {
        sign[k] = static_cast<std::int8_t>(-sign[k]);
        turned = true;
        for (std::size_t a = 0; a < e.size(); ++a) move[a] += 2 * sign[k] * static_cast<double>(e[a]);
      }
    }
    if (!turned) break;
    for (const std::vector<double>& q : basis) TakeOff(move, q);
    for (std::size_t a = 0; a < d; ++a) m[a] += move[a];
    moved += Norm(move);
  }
  if (Norm(m) == 0) return {};
  return m;
}

bool StartAlignment::HoldsAcrossHalves(std::span<const std::size_t> pool,
                                       const std::vector<std::vector<double>>& basis, const std::vector<double>& m,
                                       std::span<const std::int8_t> sign, std::size_t fewest,
                                       std::vector<double>& logOdds) const {
  std::vector<std::size_t> halves[2];
  std::vector<std::size_t> places[2];  // in pool
  for (std::size_t k = 0; k < pool.size(); ++k) {
    const int h = HalfOf(Block(pool[k]));
    halves[h].push_back(pool[k]);
    places[h].push_back(k);
  }
  std::vector<double> found[2];
  std::vector<std::int8_t> halfSign;
  for (int h = 0; h < 2; ++h) {
    if (halves[h].size() < fewest) return false;
    found[h] = Separate(halves[h], basis, halfSign);
    if (found[h].empty()) return false;
    // Turned to m's side, whichever way the search left it.
    const double agreement = Cosine(found[h], m);
    if (agreement == 0) return false;
    const double scale = (agreement > 0 ? 1 : -1) / Norm(found[h]);
    for (double& value : found[h]) value *= scale;
  }
  std::vector<double> q(pool.size());
  for (int h = 0; h < 2; ++h)
    for (std::size_t j = 0; j < halves[h].size(); ++j) q[places[h][j]] = Dot(Block(halves[h][j]), found[1 - h]);
  const Mixture fit = Fit(q);
  if (fit.Separation < LeastSeparation || !fit.FlatterThanChance()) return false;
  for (std::size_t k = 0; k < pool.size(); ++k) {
    const bool same = q[k] * sign[k] > 0;
    logOdds[k] = same ? std::min(logOdds[k], fit.LogOdds(q[k])) : 0;
  }
  return true;
}

void StartAlignment::Align(YAxis y) {
  std::vector<std::size_t> pool;
  for (std::size_t i = 0; i < Facts.size(); ++i)
    if (Facts[i].Standing != StartStanding::NotNormalised) pool.push_back(i);
  const std::size_t fewest = std::min<std::size_t>(8, std::max<std::size_t>(3, pool.size() / 10));
  const std::size_t d = Dimension;
  std::vector<std::vector<double>> directions;  // each group's records' sum, on their ends
  std::vector<std::vector<double>> basis;       // each group's m, orthonormal
  std::vector<std::vector<double>> means;       // each group's mean even block, on its records' ends
  std::vector<std::int8_t> sign;
  std::vector<double> p;
  std::vector<double> logOdds;

  while (pool.size() >= fewest && d > 0) {
    // 1 and 2. A later round looks only off the directions of the groups
    // before it: the records an earlier group leaves crowd about zero along
    // its direction, evenly rather than as a bell, and such a spread looks
    // to 3 like two groups close together (mu / sigma near 1.8) though it
    // holds records of both ends.
    const std::vector<double> m = Separate(pool, basis, sign);
    if (m.empty()) break;
    const double norm = Norm(m);

    // 3. The projections as a mixture of two normals at -mu and +mu.
    // With the sum of the records on their sides, for 4.
    p.resize(pool.size());
    std::vector<double> sum(d);
    for (std::size_t k = 0; k < pool.size(); ++k) {
      const std::span<const float> e = Block(pool[k]);
      p[k] = Dot(e, m) / norm;
      for (std::size_t a = 0; a < e.size(); ++a) sum[a] += sign[k] * static_cast<double>(e[a]);
    }
    const Mixture fit = Fit(p);
    logOdds.resize(pool.size());
    for (std::size_t k = 0; k < pool.size(); ++k) logOdds[k] = fit.LogOdds(p[k]);

    // 4. The decided records make a group, unless the set does not
    // separate, too few are decided, or the direction is one found before.
    if (fit.Separation < LeastSeparation) {
      for (std::size_t k = 0; k < pool.size(); ++k) Facts[pool[k]].LogOdds = static_cast<float>(logOdds[k]);
      break;
    }
    // A later round's direction is searched for among the many that a few
    // left-over records spread along, and noise alone looks like two groups
    // along the one the search ends on. A group found there holds only where
    // the records' halves tell the same: each half's records are projected
    // on the direction found from the other half alone, those projections
    // must separate too, and more clearly than a normal sample of as many
    // does by chance, and a record is decided only where the other half's
    // direction puts it on the same side with odds as good. Noise has no
    // direction that both halves find.
    if (!basis.empty() && !HoldsAcrossHalves(pool, basis, m, sign, fewest, logOdds)) break;
    std::size_t decided = 0;
    for (std::size_t k = 0; k < pool.size(); ++k) {
      Facts[pool[k]].LogOdds = static_cast<float>(logOdds[k]);
      decided += logOdds[k] >= LeastLogOdds;
    }
    if (decided < fewest) break;
    if (std::any_of(directions.begin(), directions.end(),
                    [&](const std::vector<double>& g) { return std::abs(Cosine(g, sum)) >= SameDirection; }))
      break;
    const std::uint32_t group = static_cast<std::uint32_t>(Found.size() + 1);
    std::vector<double> mean(d);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < pool.size(); ++k) {
      Fact& fact = Facts[pool[k]];
      if (logOdds[k] < LeastLogOdds) {
        pool[kept++] = pool[k];
        continue;
      }
      fact.Group = group;
      fact.Sign = sign[k];
      const std::span<const float> e = Block(pool[k]);
      for (std::size_t a = 0; a < e.size(); ++a) mean[a] += sign[k] * static_cast<double>(e[a]);
    }
    for (double& value : mean) value /= static_cast<double>(decided);
    pool.resize(kept);
    Found.push_back({decided, fit.Separation, EndRule::Unclear, false});
    directions.push_back(std::move(sum));
    std::vector<double> unit = m;  // off basis already
    for (double& value : unit) value /= norm;
    basis.push_back(std::move(unit));
    means.push_back(std::move(mean));
  }

  // 5. The end of each group: the first's from its mean record; a later
  // one's the first's where their means agree.
  GroupEnd.assign(Found.size(), 1);
  for (std::size_t g = 0; g < Found.size(); ++g) {
    if (g > 0) {
      const double agreement = Cosine(means[g], means[0]) * GroupEnd[0];
      if (std::abs(agreement) >= AgreesWithFirst) {
        GroupEnd[g] = agreement > 0 ? 1 : -1;
        Found[g].Rule = EndRule::AsFirstGroup;
        continue;
      }
      Found[g].RelationUndetermined = true;
    }
    // The mean record: the mean odd harmonics of all records analysed, which
    // no end changes, and the group's mean even ones.
    const std::size_t harmonics = std::max(OddSum.size() / 4 * 2, d / 4 * 2);
    std::vector<Harmonic> record(harmonics, Harmonic{0, 0, 0, 0});
    for (std::size_t n = 1; n <= harmonics; ++n)
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t slot = (n % 2 == 0 ? n / 2 - 1 : (n - 1) / 2) * 4 + i;
        if (n % 2 == 0 && slot < d) record[n - 1][i] = means[g][slot];
        if (n % 2 != 0 && slot < OddSum.size()) record[n - 1][i] = OddSum[slot] / static_cast<double>(OddCount);
      }
    // Seen with y down, the record made counter-clockwise is this one
    // mirrored (c, d negated) and reversed (b, d negated).
    if (y == YAxis::Down)
      for (Harmonic& h : record) {
        h[1] = -h[1];
        h[2] = -h[2];
      }
    const EndChoice end = EndOf(record);
    GroupEnd[g] = static_cast<std::int8_t>(end.Sign);
    Found[g].Rule = end.Rule;
  }
}

StartVerdict StartAlignment::Verdict(std::size_t record) const noexcept {
  const Fact& fact = Facts[record];
  if (fact.Standing == StartStanding::NotNormalised) return StartVerdict::NotNormalised;
  if (fact.Group == 0) return StartVerdict::Undecided;
  return fact.Sign * GroupEnd[fact.Group - 1] < 0 ? StartVerdict::Moved : StartVerdict::Kept;
}

TurnedHarmonics StartAlignment::Turned(std::size_t record) const noexcept {
  const bool moved = Verdict(record) == StartVerdict::Moved;
  if (TurnedBack(record)) return moved ? TurnedHarmonics::Odd : TurnedHarmonics::All;
  return moved ? TurnedHarmonics::Even : TurnedHarmonics::None;
}

}  // namespace efd
