// The engine's error hierarchy. A step that fails throws one of these; the
// routine runner or the engine catches at the component boundary and logs the
// message at error level. All types carry a UTF-8 message.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Text that does not have the expected form (a number, a format string, JSON).
class FormatError : public Error {
 public:
  using Error::Error;
};

// A number outside the range of its type.
class OverflowError : public Error {
 public:
  using Error::Error;
};

// An argument that a call does not accept (an absent value included).
class ArgumentError : public Error {
 public:
  using Error::Error;
};

// A required reference that is absent.
class NullReferenceError : public Error {
 public:
  using Error::Error;
};

// A position outside a list.
class IndexError : public Error {
 public:
  using Error::Error;
};

// A file or stream operation that failed.
class IOError : public Error {
 public:
  using Error::Error;
};

// An operation that this object does not offer.
class NotSupportedError : public Error {
 public:
  using Error::Error;
};

// A lookup that found nothing where something was required.
class LookupError : public Error {
 public:
  using Error::Error;
};

}  // namespace engine
