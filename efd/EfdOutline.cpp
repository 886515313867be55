#include "efd/EfdOutline.h"

#include <algorithm>
#include <bit>
#include <numbers>
#include <utility>

namespace efd {

namespace {

using Complex = std::complex<double>;

// The roots e^(2πi k/N) for k below N/2, for the largest N asked yet: a
// smaller power of two takes every (largest/N)th, which is the same double,
// since the angle's scaling by a power of two is exact. Made once, not for
// every record: the sines and cosines cost more than the transform.
const std::vector<Complex>& RootsFor(std::size_t size) {
  thread_local std::vector<Complex> roots;
  if (roots.size() * 2 < size) {
    roots.resize(size / 2);
    for (std::size_t k = 0; k < roots.size(); ++k)
      roots[k] = std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size));
  }
  return roots;
}

// The product as the schoolbook has it: std::complex's own checks every
// product for NaN, which doubles the transform's time. Finite values give
// the same product; values that are not finite are drawn as none anyway.
Complex Times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// values[k] becomes the sum over j of values[j] e^(2πi jk/N): radix 2, in
// place, N a power of two. The roots are taken from a table rather than
// multiplied up, so that no error builds up over a long transform.
void SumWaves(std::vector<Complex>& values) {
  const std::size_t size = values.size();
  for (std::size_t i = 1, j = 0; i < size; ++i) {
    std::size_t bit = size >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  const std::vector<Complex>& roots = RootsFor(size);
  const std::size_t spread = roots.size() * 2 / std::max<std::size_t>(size, 2);
  for (std::size_t length = 2; length <= size; length <<= 1) {
    const std::size_t half = length / 2;
    const std::size_t stride = size / length * spread;
    for (std::size_t start = 0; start < size; start += length) {
      for (std::size_t k = 0; k < half; ++k) {
        Complex even = values[start + k];
        Complex odd = Times(values[start + k + half], roots[k * stride]);
        values[start + k] = even + odd;
        values[start + k + half] = even - odd;
      }
    }
  }
}

}  // namespace

std::size_t OutlinePoints(std::size_t harmonics) noexcept {
  constexpr std::size_t Least = 64;
  if (harmonics >= MaxOutlinePoints / 8) return MaxOutlinePoints;
  return std::bit_ceil(std::max(Least, 8 * harmonics));
}

void Outline(std::span<const Harmonic> harmonics, std::vector<std::complex<double>>& points) {
  // With w = e^(2πit), x + iy = sum of P_n w^n + Q_n w^-n, where
  // P_n = ((a + d) + i(c - b)) / 2 and Q_n = ((a - d) + i(c + b)) / 2: one
  // complex transform gives every point. A harmonic beyond N/2 folds onto
  // n mod N, which at t = k / N is the same wave.
  const std::size_t size = OutlinePoints(harmonics.size());
  points.assign(size, Complex());
  std::size_t n = 0;
  for (const Harmonic& h : harmonics) {
    n = (n + 1) % size;
    const double a = h[0], b = h[1], c = h[2], d = h[3];
    points[n] += Complex(a + d, c - b) * 0.5;
    points[(size - n) % size] += Complex(a - d, c + b) * 0.5;
  }
  SumWaves(points);
}

}  // namespace efd
