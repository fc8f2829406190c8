// The manifest as one compile-time list per holder: the container types of
// its fields, the rows it names, and the composite value types standing among
// their kinds. The holders' constructors name their rows through Name (so the
// compiler emits every compiled form from inside its holder); the registry
// and the game-code bindings walk the same lists through ForEachRow.
//
// Compile-time only, apart from ForEachRow's calls; any thread.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>

#include "roster/AOTMeta.h"
#include "roster/Forms.h"
#include "roster/TypeList.h"

namespace roster {

namespace detail {

inline constexpr char kAOTMeta[] = "AOTMeta";
inline constexpr char k_List[] = "_List";
inline constexpr char k_EngineEvent[] = "_EngineEvent";
inline constexpr char k_EntityIndex[] = "_EntityIndex";
inline constexpr char k_LinkedList[] = "_LinkedList";
inline constexpr char k_IEnumerable[] = "_IEnumerable";
inline constexpr char k_IOrderedEnumerable[] = "_IOrderedEnumerable";
inline constexpr char k_Dictionary[] = "_Dictionary";
inline constexpr char k_HashSet[] = "_HashSet";
inline constexpr char k_Tuple[] = "_Tuple";

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using type = T;
};

// A field names its container type when it holds a generic engine type.
template <class T>
struct FieldRow {
  using type = TypeList<>;
};
template <GenericType C>
struct FieldRow<std::shared_ptr<C>> {
  using type = TypeList<Type<C>>;
};

template <class Fields>
struct FieldRows;
template <auto... Members>
struct FieldRows<FieldList<Members...>> {
  using type = Rows<typename FieldRow<typename MemberOf<decltype(Members)>::type>::type...>;
};

// The composite value types (key-value pairs, value tuples) in a kind.
template <class K>
struct ValueTypesIn {
  using type = TypeList<>;
};
template <class K, class V>
struct ValueTypesIn<engine::KeyValuePair<K, V>> {
  using type = Rows<Type<engine::KeyValuePair<K, V>>, typename ValueTypesIn<K>::type, typename ValueTypesIn<V>::type>;
};
template <class... Ts>
struct ValueTypesIn<std::tuple<Ts...>> {
  using type = Rows<Type<std::tuple<Ts...>>, typename ValueTypesIn<Ts>::type...>;
};

template <class Kinds>
struct ValueTypesOfKinds;
template <class... Ks>
struct ValueTypesOfKinds<TypeList<Ks...>> {
  using type = Rows<typename ValueTypesIn<Ks>::type...>;
};

template <class List>
struct WithValueTypes;
template <class... Rs>
struct WithValueTypes<TypeList<Rs...>> {
  using type = Rows<TypeList<Rs...>, typename ValueTypesOfKinds<typename Rs::Kinds>::type...>;
};

template <class R>
concept TypeRow = requires { typename R::Made; };

}  // namespace detail

struct Manifest {
  using Enum = AOTMeta::Enum;

  template <const char* Name, class H>
  struct Holder {
    static constexpr const char* kName = Name;
    using Class = H;
    using Rows = typename detail::WithValueTypes<
        roster::Rows<typename detail::FieldRows<typename H::Fields>::type, typename H::Rows>>::type;
  };

  using Holders = TypeList<Holder<detail::kAOTMeta, AOTMeta>, Holder<detail::k_List, AOTMeta::_List>,
                           Holder<detail::k_EngineEvent, AOTMeta::_EngineEvent>,
                           Holder<detail::k_EntityIndex, AOTMeta::_EntityIndex>,
                           Holder<detail::k_LinkedList, AOTMeta::_LinkedList>,
                           Holder<detail::k_IEnumerable, AOTMeta::_IEnumerable>,
                           Holder<detail::k_IOrderedEnumerable, AOTMeta::_IOrderedEnumerable>,
                           Holder<detail::k_Dictionary, AOTMeta::_Dictionary>,
                           Holder<detail::k_HashSet, AOTMeta::_HashSet>, Holder<detail::k_Tuple, AOTMeta::_Tuple>>;

  // Calls f.template operator()<Row>(holderName) for every row of every
  // holder, holders in declaration order; a row named by two holders comes twice.
  template <class F>
  static void ForEachRow(F&& f) {
    ForEachType(Holders{}, [&]<class H>() {
      ForEachType(typename H::Rows{}, [&]<class R>() { f.template operator()<R>(H::kName); });
    });
  }

  // Names every operation row of the holder over placeholder arguments: the
  // never-run body of a holder's constructor and of Main.
  template <class H>
  static void Name(H& holder) {
    ForEachType(typename H::Rows{}, [&]<class R>() {
      if constexpr (!detail::TypeRow<R>) Call(holder, &R::Run);
    });
  }

 private:
  template <class H, class Result, class... Ps>
  static void Call(H& holder, Result (*run)(Ps...)) {
    (void)run(Placeholder<std::remove_cvref_t<Ps>>::For(holder)...);
  }

  // A placeholder argument: the kind's zero value, or for a selector one
  // that returns the holder's value field of its result kind.
  template <class P>
  struct Placeholder {
    template <class H>
    static P For(H&) {
      return P{};
    }
  };
  template <class R, class A>
  struct Placeholder<Fn<R, A>> {
    template <class H>
    static Fn<R, A> For(H& holder) {
      return Fn<R, A>(&holder, [](void* h, const A&) -> R { return ValueField<R>(*static_cast<H*>(h)); });
    }
  };

  template <class R, class H>
  static R ValueField(H& h) {
    if constexpr (std::is_same_v<R, std::int64_t> && requires { h._long; }) {
      return h._long;
    } else if constexpr (std::is_same_v<R, double> && requires { h._double; }) {
      return h._double;
    } else if constexpr (std::is_same_v<R, engine::ObjectRef> && requires { h._object; }) {
      return h._object;
    } else if constexpr (std::is_same_v<R, float> && requires { h._single; }) {
      return h._single;
    } else if constexpr (std::is_same_v<R, std::int32_t> && requires { h._int; }) {
      return h._int;
    } else if constexpr (std::is_same_v<R, bool> && requires { h._bool; }) {
      return h._bool;
    } else {
      return R{};
    }
  }
};

}  // namespace roster
