// The C++ type that stands for each canonical argument kind, and the
// container words of the generic engine types: the bridge from the rows
// written as C++ types to the kinds' text form.
//
//   KindOf<T>::Get()        the canonical Kind of the C++ kind type T
//   TypeWord<C>             the container word and kinds of the engine type C
//   TypeCombination<C>()    e.g. "dictionary<Enum, int32>" for Dictionary<Enum, int32_t>
//
// The object form (engine::ObjectRef) serves every reference kind; Enum is
// AOTMeta's own enumeration (its KindOf lives beside it). Compile-time
// tables; the functions build plain values on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "engine/ecs/EntityIndex.h"
#include "engine/ecs/PrimaryEntityIndex.h"
#include "engine/event/EngineEvent.h"
#include "engine/query/Array.h"
#include "engine/query/Dictionary.h"
#include "engine/query/Grouping.h"
#include "engine/query/HashSet.h"
#include "engine/query/LinkedList.h"
#include "engine/query/List.h"
#include "engine/query/ObjectRef.h"
#include "engine/query/ObservableCollection.h"
#include "engine/query/OrderedSequence.h"
#include "engine/query/Sequence.h"
#include "engine/query/Tuple.h"
#include "engine/values/AnimationClipInfo.h"
#include "engine/values/Quaternion.h"
#include "engine/values/Vector3.h"
#include "roster/AttenuationAttackHitInfo.h"
#include "roster/Combination.h"
#include "roster/Kind.h"
#include "roster/TargetID.h"
#include "roster/TypeList.h"

namespace roster {

template <class T>
struct KindOf;

template <KindTag Tag>
struct SimpleKind {
  static Kind Get() { return Kind::Of(Tag); }
};

template <>
struct KindOf<engine::ObjectRef> : SimpleKind<KindTag::Object> {};
template <>
struct KindOf<std::int32_t> : SimpleKind<KindTag::Int32> {};
template <>
struct KindOf<std::int64_t> : SimpleKind<KindTag::Int64> {};
template <>
struct KindOf<float> : SimpleKind<KindTag::Float32> {};
template <>
struct KindOf<double> : SimpleKind<KindTag::Float64> {};
template <>
struct KindOf<bool> : SimpleKind<KindTag::Bool> {};
template <>
struct KindOf<UI::Badge::TargetID> : SimpleKind<KindTag::TargetID> {};
template <>
struct KindOf<Battle::Unit::AttenuationAttackHitInfo> : SimpleKind<KindTag::AttenuationAttackHitInfo> {};
template <>
struct KindOf<engine::Vector3> : SimpleKind<KindTag::Vector3> {};
template <>
struct KindOf<engine::Quaternion> : SimpleKind<KindTag::Quaternion> {};
template <>
struct KindOf<engine::AnimationClipInfo> : SimpleKind<KindTag::AnimationClipInfo> {};

template <class K, class V>
struct KindOf<engine::KeyValuePair<K, V>> {
  static Kind Get() { return Kind::Pair(KindOf<K>::Get(), KindOf<V>::Get()); }
};
template <class... Ts>
struct KindOf<std::tuple<Ts...>> {
  static Kind Get() { return Kind::Tuple({KindOf<Ts>::Get()...}); }
};

template <class... Ts>
std::vector<Kind> KindsOf(TypeList<Ts...>) {
  return {KindOf<Ts>::Get()...};
}

// The container word of each generic engine type and its argument kinds.
template <class C>
struct TypeWord;

#define STARTHOST_ROSTER_TYPE_WORD(Template, Word)  \
  template <class... Ts>                            \
  struct TypeWord<Template<Ts...>> {                \
    static constexpr const char* kWord = Word;      \
    using Kinds = TypeList<Ts...>;                  \
  };

STARTHOST_ROSTER_TYPE_WORD(engine::List, "list")
STARTHOST_ROSTER_TYPE_WORD(engine::Dictionary, "dictionary")
STARTHOST_ROSTER_TYPE_WORD(engine::HashSet, "hash-set")
STARTHOST_ROSTER_TYPE_WORD(engine::LinkedList, "linked-list")
STARTHOST_ROSTER_TYPE_WORD(engine::Tuple, "tuple")
STARTHOST_ROSTER_TYPE_WORD(engine::ObservableCollection, "observable-collection")
STARTHOST_ROSTER_TYPE_WORD(engine::EngineEvent, "engine-event")
STARTHOST_ROSTER_TYPE_WORD(engine::EntityIndex, "entity-index")
STARTHOST_ROSTER_TYPE_WORD(engine::PrimaryEntityIndex, "primary-entity-index")
STARTHOST_ROSTER_TYPE_WORD(engine::Sequence, "sequence")
STARTHOST_ROSTER_TYPE_WORD(engine::OrderedSequence, "ordered-sequence")
STARTHOST_ROSTER_TYPE_WORD(engine::Grouping, "grouping")
STARTHOST_ROSTER_TYPE_WORD(engine::Array, "array")
STARTHOST_ROSTER_TYPE_WORD(engine::KeyValuePair, "key-value-pair")
STARTHOST_ROSTER_TYPE_WORD(std::tuple, "value-tuple")

#undef STARTHOST_ROSTER_TYPE_WORD

template <class C>
concept GenericType = requires { TypeWord<C>::kWord; };

// A generic value type: it crosses as a value, not as a shared reference.
template <class C>
inline constexpr bool kIsValueType = false;
template <class K, class V>
inline constexpr bool kIsValueType<engine::KeyValuePair<K, V>> = true;
template <class... Ts>
inline constexpr bool kIsValueType<std::tuple<Ts...>> = true;

template <GenericType C>
Combination TypeCombination() {
  return Combination{TypeWord<C>::kWord, KindsOf(typename TypeWord<C>::Kinds{})};
}

// A shared generic reference type stands as object with its declared type.
template <GenericType C>
struct KindOf<std::shared_ptr<C>> {
  static Kind Get() { return Kind::Object(TypeWord<C>::kWord, KindsOf(typename TypeWord<C>::Kinds{})); }
};

// The text of any type the rows use: a kind's, or a generic type's.
template <class T>
std::string TypeText() {
  if constexpr (GenericType<T>)
    return TypeCombination<T>().Text();
  else
    return KindOf<T>::Get().Text();
}

}  // namespace roster
