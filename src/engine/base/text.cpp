/*
 * Splits, parses, trims and formats UTF-8 text, and compares it under a current culture. The first
 * group keeps no state and works on bytes or code points. Compare, ToLower and StartsWith go
 * through one process-wide culture record, created on first use from the environment and replaced
 * by SetCurrentCulture. Its collator is built on demand and dropped whenever the culture changes.
 */
#include "engine/base/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/base/errors.h"

namespace engine::text {

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      // The tail is added even when empty: "a," gives "a" and "". start may equal the size here,
      // which substr accepts.
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

namespace {

bool IsParseSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <class I>
I ParseSigned(std::string_view s, const char* typeName) {
  std::size_t i = 0, n = s.size();
  while (i < n && IsParseSpace(s[i])) ++i;
  while (n > i && IsParseSpace(s[n - 1])) --n;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // Reached for empty text, for white space alone and for a lone sign.
  if (i == n) throw FormatError("input string was not in a correct format: \"" + std::string(s) + "\"");
  // Accumulate as a negative number so that the minimum value fits.
  using U = I;
  U value = 0;
  bool overflow = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c < '0' || c > '9')
      throw FormatError("input string was not in a correct format: \"" + std::string(s) + "\"");
    int digit = c - '0';
    // After an overflow the scan goes on, so a later stray character still gives FormatError
    // rather than OverflowError.
    if (!overflow) {
      // Tests before multiplying, as signed overflow is undefined. For 32 bits and value
      // -214748364, digit 8 gives the limit -214748364 and passes, reaching -2147483648; digit 9
      // gives -214748363 and overflows.
      if (value < (std::numeric_limits<U>::min() + digit) / 10) {
        overflow = true;
      } else {
        value = static_cast<U>(value * 10 - digit);
      }
    }
  }
  if (!overflow && !negative) {
    // The minimum has no positive counterpart: "-2147483648" parses as 32 bits, "2147483648"
    // overflows.
    if (value == std::numeric_limits<U>::min()) overflow = true;
    else value = static_cast<U>(-value);
  }
  if (overflow)
    throw OverflowError(std::string("value was either too large or too small for ") + typeName + ": \"" +
                        std::string(s) + "\"");
  return value;
}

}  // namespace

std::int32_t ParseInt32(std::string_view s) { return ParseSigned<std::int32_t>(s, "an Int32"); }
std::int64_t ParseInt64(std::string_view s) { return ParseSigned<std::int64_t>(s, "an Int64"); }

std::string Trim(std::string_view s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t length = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // U8_NEXT yields a negative c for ill-formed UTF-8; trimming stops there and keeps those
    // bytes.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  // Stopping at begin means text of white space alone leaves an empty range, not a negative
  // length.
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(bytes, 0, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return std::string(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string FormatList(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto bad = [&](const std::string& why) -> FormatError {
    return FormatError("invalid format string \"" + std::string(format) + "\": " + why);
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out.push_back('}');
        ++i;
        continue;
      }
      throw bad("unpaired '}'");
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out.push_back('{');
      ++i;
      continue;
    }
    std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) throw bad("unpaired '{'");
    std::string_view inner = format.substr(i + 1, close - i - 1);
    // Six digits at most keep the index from overflowing. Leading zeros are accepted, so {007}
    // means argument 7.
    if (inner.empty() || inner.size() > 6) throw bad("bad placeholder {" + std::string(inner) + "}");
    std::size_t index = 0;
    for (char d : inner) {
      if (d < '0' || d > '9') throw bad("bad placeholder {" + std::string(inner) + "}");
      index = index * 10 + static_cast<std::size_t>(d - '0');
    }
    if (index >= args.size())
      throw bad("placeholder {" + std::string(inner) + "} has no argument (" + std::to_string(args.size()) +
                " given)");
    // The argument is copied without being scanned, so braces inside it stay as they are.
    out += args[index];
    i = close;
  }
  return out;
}

namespace {

std::string ProcessCulture() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(var);
    // Unset, empty, "C" and "POSIX" values fall through to the next variable. The part from the
    // dot on is cut: "de_DE.UTF-8" becomes "de_DE".
    if (v && *v && std::string_view(v) != "C" && std::string_view(v) != "POSIX") {
      std::string name(v);
      auto dot = name.find('.');
      if (dot != std::string::npos) name.resize(dot);
      return name;
    }
  }
  return "en_US";
}

// name must stay declared before locale, whose initialiser reads it.
struct CultureState {
  std::string name = ProcessCulture();
  icu::Locale locale = icu::Locale::createCanonical(name.c_str());
  std::unique_ptr<icu::Collator> collator;

  icu::Collator& Collator() {
    if (!collator) {
      UErrorCode status = U_ZERO_ERROR;
      collator.reset(icu::Collator::createInstance(locale, status));
      // A culture without a usable collator falls back to the root collation instead of failing.
      if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
      }
    }
    return *collator;
  }
};

CultureState& Culture() {
  static CultureState state;
  return state;
}

icu::UnicodeString U(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

}  // namespace

void SetCurrentCulture(const std::string& name) {
  auto& c = Culture();
  c.name = name;
  c.locale = icu::Locale::createCanonical(name.c_str());
  // The old collator belongs to the previous locale; the next comparison builds a new one.
  c.collator.reset();
}

const std::string& CurrentCulture() { return Culture().name; }

void ResetCultureForTests() { SetCurrentCulture(ProcessCulture()); }

int Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  auto r = Culture().Collator().compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string ToLower(std::string_view s) {
  icu::UnicodeString u = U(s);
  u.toLower(Culture().locale);
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  if (prefix.empty()) return true;
  auto& collator = Culture().Collator();
  icu::UnicodeString p = U(prefix);
  // Equal text can differ in length, so cutting s to the prefix's length would miss matches: a
  // precomposed "é" equals "e" plus a combining acute, found at the third head tried ("", "e",
  // both).
  icu::UnicodeString whole = U(s);
  // Try every prefix of s that ends on a code-point boundary, shortest first.
  for (int32_t end = 0; end <= whole.length(); end = whole.moveIndex32(end, 1)) {
    icu::UnicodeString head(whole, 0, end);
    UErrorCode status = U_ZERO_ERROR;
    if (collator.compare(head, p, status) == UCOL_EQUAL && U_SUCCESS(status)) return true;
    // moveIndex32 stays at the end once there, so without this break the loop would never finish.
    if (end == whole.length()) break;
  }
  return false;
}

}  // namespace engine::text
