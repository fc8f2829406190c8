// Compile-time lists of types, the form in which the manifest's rows are
// written once and walked by the holders, the registry and the game-code
// bindings. Nothing here exists at run time.
#pragma once

#include <type_traits>

namespace roster {

template <class... Ts>
struct TypeList {};

namespace detail {

template <class... Lists>
struct Join;
template <>
struct Join<> {
  using type = TypeList<>;
};
template <class... As>
struct Join<TypeList<As...>> {
  using type = TypeList<As...>;
};
template <class... As, class... Bs, class... Rest>
struct Join<TypeList<As...>, TypeList<Bs...>, Rest...> {
  using type = typename Join<TypeList<As..., Bs...>, Rest...>::type;
};

template <class T>
struct AsList {
  using type = TypeList<T>;
};
template <class... Ts>
struct AsList<TypeList<Ts...>> {
  using type = TypeList<Ts...>;
};

template <template <class...> class Row, class Source, class Keys>
struct CrossOne;
template <template <class...> class Row, class S, class... Ks>
struct CrossOne<Row, S, TypeList<Ks...>> {
  using type = TypeList<Row<S, Ks>...>;
};

}  // namespace detail

// One list of rows from rows and lists of rows, in order.
template <class... RowsOrLists>
using Rows = typename detail::Join<typename detail::AsList<RowsOrLists>::type...>::type;

// Row<S, K> for every source kind S of Sources with every key kind K of Keys.
template <template <class...> class Row, class Sources, class Keys>
struct CrossRows;
template <template <class...> class Row, class... Ss, class Keys>
struct CrossRows<Row, TypeList<Ss...>, Keys> {
  using type = Rows<typename detail::CrossOne<Row, Ss, Keys>::type...>;
};
template <template <class...> class Row, class Sources, class Keys>
using Cross = typename CrossRows<Row, Sources, Keys>::type;

// Row<S> for every source kind S.
template <template <class...> class Row, class... Ss>
using Each = TypeList<Row<Ss>...>;

// Calls f.template operator()<T>() for every T of the list, in order.
template <class... Ts, class F>
void ForEachType(TypeList<Ts...>, F&& f) {
  (f.template operator()<Ts>(), ...);
}

}  // namespace roster
