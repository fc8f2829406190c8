// The compiled forms: one C++ function per manifest combination, each a
// thin, fixed-signature instantiation of an engine operation (engine/query)
// over the canonical kinds of its row. A row type names its word, its kinds
// and its form `Run`; the holders, the registry and the game-code bindings
// all walk the same rows, so they cannot list different combinations.
//
//   Select<S, K>::Run(Src<S> source, Fn<K, S> selector) -> Sequence<K>
//
// Sources are spans of elements (any container of the element kind lends
// one); selectors and predicates are Fn, a non-owning reference to a
// callable, so each combination has exactly one compiled form whatever
// callable it is given. Results are the engine's values; reference results
// (lists, dictionaries, hash sets, arrays) come back shared, new and owned
// by the caller.
//
// Failures are the engine operations' own exceptions (engine/query/Query.h);
// a selector that throws leaves no result. Forms are as thread-safe as the
// values they are given; the selectors run on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/base/errors.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/query/ObjectRef.h"
#include "engine/query/Query.h"
#include "roster/KindOf.h"
#include "roster/TargetID.h"
#include "roster/TypeList.h"

namespace roster {

// A non-owning reference to a callable from A to R: the one selector type
// of every compiled form. The callable must outlive the call it is given to.
template <class R, class A>
class Fn {
 public:
  using Result = R;
  using Argument = A;
  using Call = R (*)(void*, const A&);

  Fn(void* context, Call call) noexcept : context_(context), call_(call) {}
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Fn> && std::is_invocable_r_v<R, F&, const A&>)
  explicit Fn(F& callable) noexcept
      : context_(static_cast<void*>(&callable)),
        call_([](void* c, const A& a) -> R { return (*static_cast<F*>(c))(a); }) {}

  R operator()(const A& argument) const { return call_(context_, argument); }

 private:
  void* context_;
  Call call_;
};

template <class S>
using Src = std::span<const S>;

// Several results of one form, in order (a deconstruction, a parse's flag and value).
template <class... Ts>
struct Results {
  std::tuple<Ts...> values;
};

// Rows name their word and kinds through this base.
template <const char* Word, class... Ks>
struct Row {
  static constexpr const char* kWord = Word;
  using Kinds = TypeList<Ks...>;
};

namespace words {
#define STARTHOST_ROSTER_WORD(name, text) inline constexpr char name[] = text;
STARTHOST_ROSTER_WORD(kSelect, "select")
STARTHOST_ROSTER_WORD(kSelectMany, "select-many")
STARTHOST_ROSTER_WORD(kWhere, "where")
STARTHOST_ROSTER_WORD(kAny, "any")
STARTHOST_ROSTER_WORD(kAnyWithPredicate, "any-with-predicate")
STARTHOST_ROSTER_WORD(kAll, "all")
STARTHOST_ROSTER_WORD(kCount, "count")
STARTHOST_ROSTER_WORD(kCountWithPredicate, "count-with-predicate")
STARTHOST_ROSTER_WORD(kContains, "contains")
STARTHOST_ROSTER_WORD(kDistinct, "distinct")
STARTHOST_ROSTER_WORD(kFirst, "first")
STARTHOST_ROSTER_WORD(kFirstOrDefault, "first-or-default")
STARTHOST_ROSTER_WORD(kLastOrDefault, "last-or-default")
STARTHOST_ROSTER_WORD(kElementAt, "element-at")
STARTHOST_ROSTER_WORD(kMaxNumeric, "max-numeric")
STARTHOST_ROSTER_WORD(kMaxGeneral, "max-general")
STARTHOST_ROSTER_WORD(kSum, "sum")
STARTHOST_ROSTER_WORD(kGroupBy, "group-by")
STARTHOST_ROSTER_WORD(kOrderBy, "order-by")
STARTHOST_ROSTER_WORD(kOrderByDescending, "order-by-descending")
STARTHOST_ROSTER_WORD(kThenBy, "then-by")
STARTHOST_ROSTER_WORD(kThenByDescending, "then-by-descending")
STARTHOST_ROSTER_WORD(kToList, "to-list")
STARTHOST_ROSTER_WORD(kToArray, "to-array")
STARTHOST_ROSTER_WORD(kToHashSet, "to-hash-set")
STARTHOST_ROSTER_WORD(kToDictionary, "to-dictionary")
STARTHOST_ROSTER_WORD(kConcat, "concat")
STARTHOST_ROSTER_WORD(kUnion, "union")
STARTHOST_ROSTER_WORD(kExcept, "except")
STARTHOST_ROSTER_WORD(kCast, "cast")
STARTHOST_ROSTER_WORD(kRepeat, "repeat")
STARTHOST_ROSTER_WORD(kAsSequence, "as-sequence")
STARTHOST_ROSTER_WORD(kCreateValueTuple, "create-value-tuple")
STARTHOST_ROSTER_WORD(kDeconstructTuple, "deconstruct-tuple")
STARTHOST_ROSTER_WORD(kEnumParse, "enum-parse")
STARTHOST_ROSTER_WORD(kLoadAsset, "load-asset")
STARTHOST_ROSTER_WORD(kNewList, "new-list")
STARTHOST_ROSTER_WORD(kDictionaryEnumerator, "dictionary-enumerator")
STARTHOST_ROSTER_WORD(kLoadAssetByName, "load-asset-by-name")
STARTHOST_ROSTER_WORD(kLoadAssetByNameAndType, "load-asset-by-name-and-type")
STARTHOST_ROSTER_WORD(kInstantiateUnderParent, "instantiate-under-parent")
STARTHOST_ROSTER_WORD(kConstructTargetId, "construct-target-id")
#undef STARTHOST_ROSTER_WORD
}  // namespace words

namespace detail {
template <class T>
std::shared_ptr<T> Shared(T&& value) {
  return std::make_shared<T>(std::move(value));
}
}  // namespace detail

// A container type of the manifest. Reference containers are made empty and
// shared, tuples and groupings from their items; the composite value types
// are made from their items as values.
template <GenericType C>
struct TypeBase {
  static constexpr const char* kWord = TypeWord<C>::kWord;
  using Kinds = typename TypeWord<C>::Kinds;
  using Made = C;
};
template <GenericType C>
struct Type : TypeBase<C> {
  static std::shared_ptr<C> Run() { return std::make_shared<C>(); }
};
template <class... Ts>
struct Type<engine::Tuple<Ts...>> : TypeBase<engine::Tuple<Ts...>> {
  static std::shared_ptr<engine::Tuple<Ts...>> Run(Ts... items) {
    return std::make_shared<engine::Tuple<Ts...>>(std::move(items)...);
  }
};
template <class K, class V>
struct Type<engine::Grouping<K, V>> : TypeBase<engine::Grouping<K, V>> {
  static std::shared_ptr<engine::Grouping<K, V>> Run(K key, Src<V> elements) {
    return std::make_shared<engine::Grouping<K, V>>(std::move(key), std::vector<V>(elements.begin(), elements.end()));
  }
};
template <class K, class V>
struct Type<engine::KeyValuePair<K, V>> : TypeBase<engine::KeyValuePair<K, V>> {
  static engine::KeyValuePair<K, V> Run(K key, V value) { return {std::move(key), std::move(value)}; }
};
template <class... Ts>
struct Type<std::tuple<Ts...>> : TypeBase<std::tuple<Ts...>> {
  static std::tuple<Ts...> Run(Ts... items) { return std::tuple<Ts...>(std::move(items)...); }
};

template <class S, class K>
struct Select : Row<words::kSelect, S, K> {
  static engine::Sequence<K> Run(Src<S> source, Fn<K, S> selector) { return engine::query::Select(source, selector); }
};
template <class S, class R>
struct SelectMany : Row<words::kSelectMany, S, R> {
  static engine::Sequence<R> Run(Src<S> source, Fn<engine::Sequence<R>, S> selector) {
    return engine::query::SelectMany(source, selector);
  }
};
template <class S>
struct Where : Row<words::kWhere, S> {
  static engine::Sequence<S> Run(Src<S> source, Fn<bool, S> predicate) {
    return engine::query::Where(source, predicate);
  }
};
template <class S>
struct Any : Row<words::kAny, S> {
  static bool Run(Src<S> source) { return engine::query::Any(source); }
};
template <class S>
struct AnyWithPredicate : Row<words::kAnyWithPredicate, S> {
  static bool Run(Src<S> source, Fn<bool, S> predicate) { return engine::query::Any(source, predicate); }
};
template <class S>
struct All : Row<words::kAll, S> {
  static bool Run(Src<S> source, Fn<bool, S> predicate) { return engine::query::All(source, predicate); }
};
template <class S>
struct Count : Row<words::kCount, S> {
  static std::int32_t Run(Src<S> source) { return engine::query::Count(source); }
};
template <class S>
struct CountWithPredicate : Row<words::kCountWithPredicate, S> {
  static std::int32_t Run(Src<S> source, Fn<bool, S> predicate) { return engine::query::Count(source, predicate); }
};
template <class S>
struct Contains : Row<words::kContains, S> {
  static bool Run(Src<S> source, S item) { return engine::query::Contains(source, item); }
};
template <class S>
struct Distinct : Row<words::kDistinct, S> {
  static engine::Sequence<S> Run(Src<S> source) { return engine::query::Distinct(source); }
};
template <class S>
struct First : Row<words::kFirst, S> {
  static S Run(Src<S> source) { return engine::query::First(source); }
};
template <class S>
struct FirstOrDefault : Row<words::kFirstOrDefault, S> {
  static S Run(Src<S> source) { return engine::query::FirstOrDefault(source); }
};
template <class S>
struct LastOrDefault : Row<words::kLastOrDefault, S> {
  static S Run(Src<S> source) { return engine::query::LastOrDefault(source); }
};
template <class S>
struct ElementAt : Row<words::kElementAt, S> {
  static S Run(Src<S> source, std::int32_t index) { return engine::query::ElementAt(source, index); }
};
template <class S, class R>
struct MaxNumeric : Row<words::kMaxNumeric, S, R> {
  static R Run(Src<S> source, Fn<R, S> selector) { return engine::query::MaxNumeric(source, selector); }
};
template <class S, class R>
struct MaxGeneral : Row<words::kMaxGeneral, S, R> {
  static R Run(Src<S> source, Fn<R, S> selector) { return engine::query::Max(source, selector); }
};
template <class S>
struct Sum : Row<words::kSum, S> {
  static S Run(Src<S> source) { return engine::query::Sum(source); }
};
template <class S, class K>
struct GroupBy : Row<words::kGroupBy, S, K> {
  static engine::Sequence<std::shared_ptr<engine::Grouping<K, S>>> Run(Src<S> source, Fn<K, S> key) {
    return engine::query::GroupBy(source, key);
  }
};
template <class S, class K>
struct OrderBy : Row<words::kOrderBy, S, K> {
  static engine::OrderedSequence<S> Run(Src<S> source, Fn<K, S> key) { return engine::query::OrderBy(source, key); }
};
template <class S, class K>
struct OrderByDescending : Row<words::kOrderByDescending, S, K> {
  static engine::OrderedSequence<S> Run(Src<S> source, Fn<K, S> key) {
    return engine::query::OrderByDescending(source, key);
  }
};
template <class S, class K>
struct ThenBy : Row<words::kThenBy, S, K> {
  static engine::OrderedSequence<S> Run(const engine::OrderedSequence<S>& source, Fn<K, S> key) {
    return engine::query::ThenBy(source, key);
  }
};
template <class S, class K>
struct ThenByDescending : Row<words::kThenByDescending, S, K> {
  static engine::OrderedSequence<S> Run(const engine::OrderedSequence<S>& source, Fn<K, S> key) {
    return engine::query::ThenByDescending(source, key);
  }
};
template <class S>
struct ToList : Row<words::kToList, S> {
  static std::shared_ptr<engine::List<S>> Run(Src<S> source) { return detail::Shared(engine::query::ToList(source)); }
};
template <class S>
struct ToArray : Row<words::kToArray, S> {
  static std::shared_ptr<engine::Array<S>> Run(Src<S> source) {
    return detail::Shared(engine::query::ToArray(source));
  }
};
template <class S>
struct ToHashSet : Row<words::kToHashSet, S> {
  static std::shared_ptr<engine::HashSet<S>> Run(Src<S> source) {
    return detail::Shared(engine::query::ToHashSet(source));
  }
};
// to-dictionary<S, K>: each element under its key; to-dictionary<S, K, E>:
// each selected element under its key.
template <class S, class K, class... E>
struct ToDictionary;
template <class S, class K>
struct ToDictionary<S, K> : Row<words::kToDictionary, S, K> {
  static std::shared_ptr<engine::Dictionary<K, S>> Run(Src<S> source, Fn<K, S> key) {
    return detail::Shared(engine::query::ToDictionary(source, key));
  }
};
template <class S, class K, class E>
struct ToDictionary<S, K, E> : Row<words::kToDictionary, S, K, E> {
  static std::shared_ptr<engine::Dictionary<K, E>> Run(Src<S> source, Fn<K, S> key, Fn<E, S> element) {
    return detail::Shared(engine::query::ToDictionary(source, key, element));
  }
};
template <class S>
struct Concat : Row<words::kConcat, S> {
  static engine::Sequence<S> Run(Src<S> source, Src<S> other) { return engine::query::Concat(source, other); }
};
template <class S>
struct Union : Row<words::kUnion, S> {
  static engine::Sequence<S> Run(Src<S> source, Src<S> other) { return engine::query::Union(source, other); }
};
template <class S>
struct Except : Row<words::kExcept, S> {
  static engine::Sequence<S> Run(Src<S> source, Src<S> other) { return engine::query::Except(source, other); }
};
template <class S, class R>
struct Cast : Row<words::kCast, S, R> {
  static_assert(std::is_same_v<S, engine::ObjectRef>, "cast converts an untyped sequence");
  static engine::Sequence<R> Run(Src<S> source) { return engine::query::Cast<R>(source); }
};
template <class S>
struct Repeat : Row<words::kRepeat, S> {
  static engine::Sequence<S> Run(S value, std::int32_t count) { return engine::query::Repeat(value, count); }
};
template <class S>
struct AsSequence : Row<words::kAsSequence, S> {
  static engine::Sequence<S> Run(Src<S> source) { return engine::query::AsSequence(source); }
};
template <class... Ts>
struct CreateValueTuple : Row<words::kCreateValueTuple, Ts...> {
  static std::tuple<Ts...> Run(Ts... items) { return engine::query::MakeValueTuple(std::move(items)...); }
};
template <class... Ts>
struct DeconstructTuple : Row<words::kDeconstructTuple, Ts...> {
  static Results<Ts...> Run(const std::shared_ptr<engine::Tuple<Ts...>>& tuple) {
    Results<Ts...> out;
    std::apply([&](Ts&... items) { engine::query::Deconstruct(tuple, items...); }, out.values);
    return out;
  }
};
// The success flag and the value (the enumeration's zero value on failure).
template <class S, class E>
struct EnumParse : Row<words::kEnumParse, S, E> {
  static Results<bool, E> Run(S name) {
    E value{};
    bool parsed = engine::query::TryParseEnum<E>(name, value);
    return Results<bool, E>{{parsed, value}};
  }
};
template <class T>
struct NewList : Row<words::kNewList, T> {
  static std::shared_ptr<engine::List<T>> Run() { return engine::query::NewList<T>(); }
};
// Obtains the dictionary's own enumerator and releases it unadvanced.
template <class K, class V>
struct DictionaryEnumerator : Row<words::kDictionaryEnumerator, K, V> {
  static void Run(const std::shared_ptr<engine::Dictionary<K, V>>& dictionary) {
    if (!dictionary) throw engine::NullReferenceError("the dictionary is null");
    auto enumerator = dictionary->GetEnumerator();
    enumerator.Dispose();
  }
};

// The content-bundle loads and the object instantiation take the engine's
// objects in the object form: a bundle is an engine::AssetBundle.
namespace detail {
engine::AssetBundle& BundleOf(const engine::ObjectRef& bundle);
}  // namespace detail

// The typed load of a scene object: absent unless the bundle holds one of
// that name (the engine's bundles hold text assets, scenes and data assets).
struct LoadAsset : Row<words::kLoadAsset, engine::ObjectRef> {
  static engine::ObjectRef Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name);
};

// The plain operations of the root holder.
struct LoadAssetByName : Row<words::kLoadAssetByName> {
  // A text asset's bytes as a text; absent for a missing asset or one of another type.
  static engine::ObjectRef Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name);
};
struct LoadAssetByNameAndType : Row<words::kLoadAssetByNameAndType> {
  // The asset when its type is the one named by `type` (a text); absent otherwise.
  static engine::ObjectRef Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name,
                               const engine::ObjectRef& type);
};
struct InstantiateUnderParent : Row<words::kInstantiateUnderParent> {
  // A copy of a scene object (engine::GameObject) in the parent's scene.
  static engine::ObjectRef Run(const engine::ObjectRef& original, const engine::ObjectRef& parent);
};
struct ConstructTargetId : Row<words::kConstructTargetId> {
  // NullReferenceError for a null text, ArgumentError for another object.
  static UI::Badge::TargetID Run(const engine::ObjectRef& text);
};

}  // namespace roster
