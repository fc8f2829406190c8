// The JSON overwrite reader over field tables.
//
// A record declares its fields once, in declaration order:
//
//   struct Point {
//     int32_t x = 0;
//     std::optional<std::string> label;
//     static auto JsonFields() {
//       return std::tuple{engine::json::Field("x", &Point::x),
//                         engine::json::Field("label", &Point::label)};
//     }
//   };
//
// FromJsonOverwrite(text, record) applies a JSON object to an existing record:
// a key present overwrites its field, a key absent leaves it, nested records
// are merged field by field (created when absent), lists are replaced whole,
// JSON null makes a nullable field absent, unknown keys are ignored. A key of
// the wrong JSON type, or a number out of range, rejects the whole document
// with a FormatError naming the key's path; the record is then left exactly
// as it was (the document is checked before anything is written). Errors of
// the text itself are those of Parse below.
//
// Supported field types: bool, int32_t, int64_t, float, double, std::string,
// std::optional<std::string>, records, std::shared_ptr<record>, and lists of
// any of these as std::vector<E> or std::shared_ptr<std::vector<E>>.
// Nullable (accept null): std::optional, std::shared_ptr.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/base/errors.h"

namespace engine::json {

template <class T, class M>
struct FieldDef {
  std::string_view name;
  M T::*member;
};

template <class T, class M>
constexpr FieldDef<T, M> Field(std::string_view name, M T::*member) {
  return {name, member};
}

template <class T>
concept Record = requires { T::JsonFields(); };

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

std::string TypeName(const nlohmann::json& j);
[[noreturn]] void Reject(const std::string& path, const std::string& what);
std::string Child(const std::string& path, std::string_view key);
std::string Index(const std::string& path, std::size_t i);

template <class V>
void Check(const nlohmann::json& j, const std::string& path);
template <class V>
void Apply(const nlohmann::json& j, V& value);

template <class T>
void CheckRecord(const nlohmann::json& j, const std::string& path) {
  if (!j.is_object()) Reject(path, "expected an object, got " + TypeName(j));
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              auto it = j.find(std::string(f.name));
              if (it != j.end()) {
                using M = std::remove_cvref_t<decltype(std::declval<T&>().*(f.member))>;
                Check<M>(*it, Child(path, f.name));
              }
            }(),
            ...);
      },
      T::JsonFields());
}

template <class T>
void ApplyRecord(const nlohmann::json& j, T& record) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              auto it = j.find(std::string(f.name));
              if (it != j.end()) Apply(*it, record.*(f.member));
            }(),
            ...);
      },
      T::JsonFields());
}

template <class I>
void CheckInteger(const nlohmann::json& j, const std::string& path) {
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
      Reject(path, "number out of range");
    return;
  }
  if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
      Reject(path, "number out of range");
    return;
  }
  Reject(path, "expected an integer, got " + TypeName(j));
}

template <class V>
void Check(const nlohmann::json& j, const std::string& path) {
  if constexpr (std::is_same_v<V, bool>) {
    if (!j.is_boolean()) Reject(path, "expected true or false, got " + TypeName(j));
  } else if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>) {
    CheckInteger<V>(j, path);
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!j.is_number()) Reject(path, "expected a number, got " + TypeName(j));
    if constexpr (std::is_same_v<V, float>) {
      double d = j.get<double>();
      if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max())
        Reject(path, "number out of range");
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!j.is_string()) Reject(path, "expected a string, got " + TypeName(j));
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    if (!j.is_string() && !j.is_null()) Reject(path, "expected a string or null, got " + TypeName(j));
  } else if constexpr (IsSharedPtr<V>::value) {
    if (!j.is_null()) Check<typename V::element_type>(j, path);
  } else if constexpr (IsVector<V>::value) {
    if (!j.is_array()) Reject(path, "expected a list, got " + TypeName(j));
    for (std::size_t i = 0; i < j.size(); ++i) Check<typename V::value_type>(j[i], Index(path, i));
  } else {
    static_assert(Record<V>, "unsupported JSON field type");
    CheckRecord<V>(j, path);
  }
}

template <class V>
void Apply(const nlohmann::json& j, V& value) {
  if constexpr (std::is_same_v<V, bool> || std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
    value = j.get<V>();
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    if (j.is_null())
      value.reset();
    else
      value = j.get<std::string>();
  } else if constexpr (IsSharedPtr<V>::value) {
    using E = typename V::element_type;
    if (j.is_null()) {
      value.reset();
    } else if constexpr (IsVector<E>::value) {
      auto list = std::make_shared<E>();  // lists are replaced whole
      Apply(j, *list);
      value = std::move(list);
    } else {
      if (!value) value = std::make_shared<E>();
      Apply(j, *value);
    }
  } else if constexpr (IsVector<V>::value) {
    V list;
    list.reserve(j.size());
    for (const auto& item : j) {
      typename V::value_type element{};
      Apply(item, element);
      list.push_back(std::move(element));
    }
    value = std::move(list);
  } else {
    ApplyRecord(j, value);
  }
}

template <class V>
nlohmann::json ToJsonValue(const V& value);

template <class T>
nlohmann::json RecordToJson(const T& record) {
  nlohmann::json out = nlohmann::json::object();
  std::apply([&](const auto&... f) { ((out[std::string(f.name)] = ToJsonValue(record.*(f.member))), ...); },
             T::JsonFields());
  return out;
}

template <class V>
nlohmann::json ToJsonValue(const V& value) {
  if constexpr (std::is_same_v<V, bool> || std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  } else if constexpr (IsSharedPtr<V>::value) {
    return value ? ToJsonValue(*value) : nlohmann::json(nullptr);
  } else if constexpr (IsVector<V>::value) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : value) out.push_back(ToJsonValue(e));
    return out;
  } else {
    return RecordToJson(value);
  }
}

}  // namespace detail

// The deepest nesting of arrays and objects a document may have. Copies,
// comparisons and dumps of a document recurse once per level, so a deeper
// one is refused before it is parsed rather than left to overflow the stack.
inline constexpr int kMaxDepth = 512;

// Parses text as JSON. Every failure is a FormatError of one line: malformed
// text names the byte where parsing failed, nesting past kMaxDepth the byte
// where the level too many opens; a number past the double range is named.
nlohmann::json Parse(std::string_view text);

// text as a JSON string literal ("a\nb" for a, line feed, b), so that text of
// a document quoted in an error keeps the error on one line.
std::string Quoted(std::string_view text);

// Overwrites record's fields from a JSON document already parsed.
template <Record T>
void FromJsonOverwrite(const nlohmann::json& document, T& record) {
  detail::CheckRecord<T>(document, "$");
  detail::ApplyRecord(document, record);
}

// Overwrites record's fields from JSON text (see the contract at the top).
template <Record T>
void FromJsonOverwrite(std::string_view text, T& record) {
  FromJsonOverwrite(Parse(text), record);
}

// Without these, a std::string or a literal converts equally well to JSON and
// to std::string_view, and the call is ambiguous.
template <Record T>
void FromJsonOverwrite(const std::string& text, T& record) {
  FromJsonOverwrite(std::string_view(text), record);
}
template <Record T>
void FromJsonOverwrite(const char* text, T& record) {
  FromJsonOverwrite(std::string_view(text), record);
}

// The record as a JSON object (absent values as null), in field order.
template <Record T>
nlohmann::json ToJson(const T& record) {
  return detail::RecordToJson(record);
}

}  // namespace engine::json
