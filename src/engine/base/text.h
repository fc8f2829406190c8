// The text helpers that every part of the host shares, so that splits, number
// parses, trims, formats and culture-aware operations agree everywhere.
// Text is UTF-8. Main thread only (the current culture is process-wide).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

// Splits at every occurrence of sep; empty pieces are kept ("a,,b" -> a, "", b;
// "" -> one empty piece).
std::vector<std::string> Split(std::string_view s, char sep);

// Signed decimal parse: optional white space (U+0009..U+000D, U+0020) at both
// ends, one optional '+' or '-', ASCII digits. FormatError for anything else
// (the empty text included), OverflowError past the type's range.
std::int32_t ParseInt32(std::string_view s);
std::int64_t ParseInt64(std::string_view s);

// Removes every Unicode White_Space character at both ends.
std::string Trim(std::string_view s);

// Composite format: "{N}" is replaced by args[N], "{{" and "}}" by one brace.
// FormatError for a placeholder without an argument, an unpaired brace or
// anything else between braces.
std::string FormatList(std::string_view format, const std::vector<std::string>& args);

inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(const std::optional<std::string>& s) { return s.value_or(std::string()); }
template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>)
std::string ToText(I value) {
  return std::to_string(value);
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return FormatList(format, std::vector<std::string>{ToText(args)...});
}

// Culture. The current culture starts as the process locale's language
// (LC_ALL / LC_COLLATE / LANG), "en_US" when none names one.
void SetCurrentCulture(const std::string& name);
const std::string& CurrentCulture();
// The current culture back to the process locale's. Tests only.
void ResetCultureForTests();

// Collation under the current culture at its default strength: <0, 0, >0.
int Compare(std::string_view a, std::string_view b);
// Lower case under the current culture's rules.
std::string ToLower(std::string_view s);
// Whether s begins with prefix under the current culture's collation.
bool StartsWith(std::string_view s, std::string_view prefix);

}  // namespace engine::text
