#pragma once

// The points of an outline's path data as the drawing writes it: M and L
// where they stand, l a step from the point before; the same for every
// point after a command.
#include <cctype>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::complex<double>> PathData(const std::string& data) {
  std::vector<std::complex<double>> points;
  char command = 'M';
  for (const char* at = data.c_str(); *at != '\0';) {
    if (std::isalpha(static_cast<unsigned char>(*at))) {
      command = *at++;
      continue;
    }
    if (*at == ' ') {
      ++at;
      continue;
    }
    char* end = nullptr;
    const double x = std::strtod(at, &end);
    const double y = std::strtod(end, &end);
    at = end;
    const std::complex<double> point(x, y);
    points.push_back(command == 'l' ? points.back() + point : point);
  }
  return points;
}
