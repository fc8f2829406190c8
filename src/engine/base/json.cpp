#include "engine/base/json.h"

#include <cstdio>
#include <optional>

namespace engine::json {
namespace {

// Control characters written as escapes, so the text stays one log line.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    }
  }
  return out;
}

// The byte where nesting first passes kMaxDepth, if it does. Brackets inside
// strings do not count; for a well-formed document the count is exact, and
// malformed text is refused by the parser either way.
std::optional<std::size_t> TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace detail {

std::string TypeName(const nlohmann::json& j) {
  if (j.is_number_integer()) return "integer";
  if (j.is_number_float()) return "number";
  return j.type_name();
}

void Reject(const std::string& path, const std::string& what) {
  // The path and the reason may quote the document's own keys and texts.
  throw FormatError(EscapeControls(path + ": " + what));
}

std::string Child(const std::string& path, std::string_view key) { return path + "." + std::string(key); }

std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

}  // namespace detail

nlohmann::json Parse(std::string_view text) {
  if (auto at = TooDeepAt(text))
    throw FormatError("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels at byte " +
                      std::to_string(*at));
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw FormatError("malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what());
  } catch (const nlohmann::json::out_of_range& e) {
    // The parser's only range error: a number past the double range.
    throw FormatError(std::string("number out of range: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw FormatError(std::string("malformed JSON: ") + e.what());
  }
}

std::string Quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine::json
