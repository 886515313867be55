#pragma once

#include <stdexcept>
#include <string>

// The platform's own exception class: what the application's exception
// display knows how to show.
class EPlatformError : public std::runtime_error {
public:
  explicit EPlatformError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};
