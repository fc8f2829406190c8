// A parameter's text as a stable test name: letters and digits kept, the
// rest written as '_' (gtest prints unnamed structs as raw bytes otherwise).
#pragma once

#include <cctype>
#include <string>

namespace testsupport {

inline std::string CaseName(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out.push_back(std::isalnum(c) ? static_cast<char>(c) : '_');
  return out.empty() ? std::string("empty") : out;
}

}  // namespace testsupport
