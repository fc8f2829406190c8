// The roster's argument kinds and the sharing rule.
//
// A Kind names one argument of a manifest combination: a reference type
// (object, optionally with its declared type, which may itself be a generic
// reference type such as a list), a plain value type, the int32-backed
// enumeration form Enum, an enumeration over another underlying type, one of
// the game's or the engine's value types, or a composite value type (key-value
// pair, value tuple). Canonical() gives the kind that the compiled form takes:
// every reference type becomes object and every int32-backed enumeration Enum,
// at any depth; other value types stay as they are.
//
// Kinds are plain values that own their nested kinds; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace roster {

enum class KindTag : std::uint8_t {
  Object,
  Int32,
  Int64,
  Float32,
  Float64,
  Bool,
  Enum,       // every enumeration whose underlying type is int32
  OtherEnum,  // an enumeration over another underlying type (name holds it)
  TargetID,
  AttenuationAttackHitInfo,
  Vector3,
  Quaternion,
  AnimationClipInfo,
  KeyValuePair,
  ValueTuple,
};

struct Kind {
  KindTag tag = KindTag::Object;
  // Object and Enum: the declared type, shown in brackets ("string", "list");
  // OtherEnum: the underlying type ("int64"). Empty when none is named.
  std::string name;
  // KeyValuePair: key and value; ValueTuple: its items; Object: the arguments
  // of the declared generic reference type named by `name`.
  std::vector<Kind> items;

  static Kind Of(KindTag tag) { return Kind{tag, {}, {}}; }
  static Kind Object(std::string declared = {}, std::vector<Kind> arguments = {}) {
    return Kind{KindTag::Object, std::move(declared), std::move(arguments)};
  }
  static Kind Pair(Kind key, Kind value) { return Kind{KindTag::KeyValuePair, {}, {std::move(key), std::move(value)}}; }
  static Kind Tuple(std::vector<Kind> items) { return Kind{KindTag::ValueTuple, {}, std::move(items)}; }

  // The text form: "object", "object(string)", "object(list<object>)",
  // "Enum", "enum(int64)", "key-value-pair<Enum, int32>", "value-tuple<float32>".
  std::string Text() const;

  // The kind under the sharing rule: declared types dropped, references
  // object, int32-backed enumerations Enum, at any depth.
  Kind Canonical() const;

  // A declared generic reference type (a list, a dictionary, ...) stands here.
  bool IsGenericReference() const { return tag == KindTag::Object && !items.empty(); }
  // A generic value type (key-value pair, value tuple) stands here.
  bool IsGenericValue() const { return tag == KindTag::KeyValuePair || tag == KindTag::ValueTuple; }

  bool operator==(const Kind&) const = default;
};

// "<a, b>": the kinds' texts between angle brackets.
std::string KindListText(const std::vector<Kind>& kinds);

// The simple kinds' words as the text form writes them ("int32", "Vector3");
// null for KeyValuePair and ValueTuple, which take arguments.
const char* SimpleKindWord(KindTag tag);

}  // namespace roster
