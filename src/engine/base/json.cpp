#include "engine/base/json.h"

namespace engine::json {
namespace detail {

std::string TypeName(const nlohmann::json& j) {
  if (j.is_number_integer()) return "integer";
  if (j.is_number_float()) return "number";
  return j.type_name();
}

void Reject(const std::string& path, const std::string& what) { throw FormatError(path + ": " + what); }

std::string Child(const std::string& path, std::string_view key) { return path + "." + std::string(key); }

std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

}  // namespace detail

nlohmann::json Parse(std::string_view text) {
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw FormatError("malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what());
  }
}

}  // namespace engine::json
