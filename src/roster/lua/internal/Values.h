// How values of each argument kind cross between Lua and the compiled forms.
//
//   int32, int64, Enum   Lua integers (a float with an integral value too),
//                        range-checked
//   float32, float64     Lua numbers
//   bool                 Lua booleans
//   object               any Lua value: nil is null, strings are texts,
//                        numbers and booleans boxed values, our userdata the
//                        native value itself, anything else (tables,
//                        functions, foreign userdata) held by reference
//   value types          small userdata holding a copy (TargetID, the
//                        attack-hit record, vectors, pairs, value tuples)
//
// A value of the wrong kind throws engine::ArgumentError naming where it
// stood (At) and what was expected; nothing is left on the Lua stack.
// Main thread of the interpreter only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <lua.hpp>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/base/errors.h"
#include "engine/query/ObjectRef.h"
#include "engine/query/Sequence.h"
#include "engine/script/LuaBridge.h"
#include "roster/KindOf.h"
#include "roster/Manifest.h"

namespace roster::lua {

using Enum = Manifest::Enum;

// Where a value stood, for error messages; formatted only on failure.
struct At {
  enum What { Argument, Element, Result, Field, Key };
  What what;
  int argument = 0;
  std::int64_t element = 0;
  const char* field = nullptr;

  static At Arg(int n) { return {Argument, n}; }
  At Elem(std::int64_t i) const { return {Element, argument, i}; }
  static At ResultOf(int n) { return {Result, n}; }
  static At FieldNamed(const char* name) { return {Field, 0, 0, name}; }
  At KeyOf() const { return {Key, argument}; }
  std::string Text() const;
};

[[noreturn]] void Fail(const At& at, const std::string& expected, lua_State* L, int index);
[[noreturn]] void Fail(const At& at, const std::string& expected, const std::string& got);

// The metatable name of a type's userdata.
template <class T>
const char* MetaName() {
  static const std::string name = "roster " + TypeText<T>();
  return name.c_str();
}

// The life of a main Lua state, which values held by reference share: once
// the state closes they are released without touching it.
struct StateLife {
  lua_State* main = nullptr;
  bool alive = true;
};
const std::shared_ptr<StateLife>& LifeOf(lua_State* L);

// A Lua value held by reference from the object form: equal to another when
// it is the same Lua value (tables, functions and userdata by identity).
class LuaValue {
 public:
  LuaValue(lua_State* L, int index);
  ~LuaValue();
  LuaValue(const LuaValue&) = delete;
  LuaValue& operator=(const LuaValue&) = delete;

  void Push(lua_State* L) const;
  friend bool operator==(const LuaValue& a, const LuaValue& b) noexcept { return a.identity_ == b.identity_; }
  std::size_t Hash() const noexcept { return std::hash<const void*>()(identity_); }

 private:
  std::shared_ptr<StateLife> life_;
  int ref_;
  const void* identity_;
};

}  // namespace roster::lua

template <>
struct engine::ObjectByValue<roster::lua::LuaValue> : std::true_type {};
template <>
struct std::hash<roster::lua::LuaValue> {
  std::size_t operator()(const roster::lua::LuaValue& value) const noexcept { return value.Hash(); }
};

namespace roster::lua {

engine::ObjectRef ReadObject(lua_State* L, int index);
void PushObject(lua_State* L, const engine::ObjectRef& object);

// Pushing an object of a native type back as its userdata: every type whose
// userdata we make registers how (objects of other types push as opaque userdata).
using ObjectPusher = void (*)(lua_State*, const engine::ObjectRef&);
bool RegisterObjectPusher(std::type_index type, ObjectPusher pusher);
// Each of our metatables holds, under this key, a light userdata of
// `engine::ObjectRef (*)(lua_State*, int)` that boxes the userdata.
inline constexpr const char* kBoxField = "__roster_box";
using Boxer = engine::ObjectRef (*)(lua_State*, int);
// Sets the fields every metatable of ours has (box, type name) on the table at the top.
void SetCommonFields(lua_State* L, Boxer boxer, const char* typeText);

// Restores the stack top when it goes, whatever happened in between.
class TopGuard {
 public:
  explicit TopGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~TopGuard() { lua_settop(L_, top_); }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

void EnsureStack(lua_State* L, int slots);
// The text of a Lua error value at index (a message, or its type).
std::string ErrorText(lua_State* L, int index);

// ---- value types as userdata ------------------------------------------------

// The named fields a value type shows to Lua; Set is null for read-only ones.
template <class T>
struct FieldInfo {
  const char* name;
  void (*get)(lua_State*, const T&);
  void (*set)(lua_State*, T&, int index);
};

template <class T>
struct ValueFields;  // static std::span<const FieldInfo<T>> List(); optional static std::string Text(const T&)

template <class T>
T& ValueAt(lua_State* L, int index) {
  return *static_cast<T*>(lua_touserdata(L, index));
}

template <class T>
int ValueGc(lua_State* L) {
  ValueAt<T>(L, 1).~T();
  return 0;
}

template <class T>
void PushValue(lua_State* L, const T& value);

template <class T>
int ValueIndexBody(lua_State* L);
template <class T>
int ValueNewIndexBody(lua_State* L);
template <class T>
int ValueEqBody(lua_State* L);
template <class T>
int ValueToStringBody(lua_State* L);

// A metamethod or method body run under engine::lua::Bridge.
template <int (*Body)(lua_State*)>
int Guarded(lua_State* L) {
  return engine::lua::Bridge(L, "Roster", Body);
}

template <class T>
engine::ObjectRef BoxValue(lua_State* L, int index) {
  return engine::ObjectRef::Make<T>(ValueAt<T>(L, index));
}

template <class T>
void PushBoxedValue(lua_State* L, const engine::ObjectRef& object) {
  PushValue(L, object.Get<T>());
}

template <class T>
struct ValueRegistration {
  static inline const bool done = RegisterObjectPusher(typeid(T), &PushBoxedValue<T>);
};

template <class T>
void PushValue(lua_State* L, const T& value) {
  (void)ValueRegistration<T>::done;
  void* memory = lua_newuserdatauv(L, sizeof(T), 0);
  new (memory) T(value);
  if (luaL_newmetatable(L, MetaName<T>())) {
    lua_pushcfunction(L, &ValueGc<T>);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &Guarded<&ValueIndexBody<T>>);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &Guarded<&ValueNewIndexBody<T>>);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &Guarded<&ValueEqBody<T>>);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &Guarded<&ValueToStringBody<T>>);
    lua_setfield(L, -2, "__tostring");
    SetCommonFields(L, &BoxValue<T>, MetaName<T>() + 7);
  }
  lua_setmetatable(L, -2);
}

template <class T>
T ReadValue(lua_State* L, int index, const At& at) {
  if (void* p = luaL_testudata(L, index, MetaName<T>())) return *static_cast<T*>(p);
  Fail(at, TypeText<T>(), L, index);
}

// ---- every kind ---------------------------------------------------------------

template <class T>
struct Cross {
  // Value types cross as userdata.
  static T Read(lua_State* L, int index, const At& at) { return ReadValue<T>(L, index, at); }
  static void Push(lua_State* L, const T& value) { PushValue(L, value); }
};

template <class I>
  requires(std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::int64_t> || std::is_same_v<I, Enum>)
struct Cross<I> {
  using Number = std::conditional_t<std::is_same_v<I, Enum>, std::int32_t, I>;
  static I Read(lua_State* L, int index, const At& at) {
    int isInteger = 0;
    lua_Integer n = lua_tointegerx(L, index, &isInteger);
    if (!isInteger || lua_type(L, index) != LUA_TNUMBER) Refuse(L, index, at);
    if (n < std::numeric_limits<Number>::min() || n > std::numeric_limits<Number>::max())
      Fail(at, Name(), std::to_string(n) + " (out of range)");
    return static_cast<I>(n);
  }
  static const char* Name() {
    return std::is_same_v<I, std::int64_t> ? "int64" : (std::is_same_v<I, Enum> ? "Enum" : "int32");
  }
  [[noreturn]] static void Refuse(lua_State* L, int index, const At& at) {
    if (lua_type(L, index) == LUA_TNUMBER) Fail(at, std::string(Name()) + " (an integer)", "a number with a fraction");
    Fail(at, Name(), L, index);
  }
  static void Push(lua_State* L, I value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
};

template <class N>
  requires std::is_floating_point_v<N>
struct Cross<N> {
  static N Read(lua_State* L, int index, const At& at) {
    if (lua_type(L, index) != LUA_TNUMBER) Fail(at, std::is_same_v<N, float> ? "float32" : "float64", L, index);
    return static_cast<N>(lua_tonumber(L, index));
  }
  static void Push(lua_State* L, N value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <>
struct Cross<bool> {
  static bool Read(lua_State* L, int index, const At& at) {
    if (lua_type(L, index) != LUA_TBOOLEAN) Fail(at, "bool", L, index);
    return lua_toboolean(L, index) != 0;
  }
  static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

template <>
struct Cross<engine::ObjectRef> {
  static engine::ObjectRef Read(lua_State* L, int index, const At&) { return ReadObject(L, index); }
  static void Push(lua_State* L, const engine::ObjectRef& value) { PushObject(L, value); }
};

// ---- the value types' fields ------------------------------------------------------

template <class T, class M, M T::*Member>
void GetMember(lua_State* L, const T& value) {
  Cross<M>::Push(L, value.*Member);
}
template <class T, class M, M T::*Member>
void SetMember(lua_State* L, T& value, int index) {
  value.*Member = Cross<M>::Read(L, index, At::FieldNamed("value"));
}

template <>
struct ValueFields<UI::Badge::TargetID> {
  static void Kind(lua_State* L, const UI::Badge::TargetID& v) { lua_pushinteger(L, static_cast<int>(v.BadgeType)); }
  static void Id(lua_State* L, const UI::Badge::TargetID& v) {
    if (v.id)
      lua_pushlstring(L, v.id->data(), v.id->size());
    else
      lua_pushnil(L);
  }
  static std::span<const FieldInfo<UI::Badge::TargetID>> List() {
    static const FieldInfo<UI::Badge::TargetID> fields[] = {{"BadgeType", &Kind, nullptr}, {"id", &Id, nullptr}};
    return fields;
  }
  static std::string Text(const UI::Badge::TargetID& v) { return v.ToString().value_or(std::string()); }
};

template <>
struct ValueFields<Battle::Unit::AttenuationAttackHitInfo> {
  using T = Battle::Unit::AttenuationAttackHitInfo;
  static std::span<const FieldInfo<T>> List() {
    static const FieldInfo<T> fields[] = {
        {"AttackIndex", &GetMember<T, std::int32_t, &T::AttackIndex>, &SetMember<T, std::int32_t, &T::AttackIndex>},
        {"AttackCount", &GetMember<T, std::int32_t, &T::AttackCount>, &SetMember<T, std::int32_t, &T::AttackCount>}};
    return fields;
  }
};

template <>
struct ValueFields<engine::Vector3> {
  using T = engine::Vector3;
  static std::span<const FieldInfo<T>> List() {
    static const FieldInfo<T> fields[] = {{"x", &GetMember<T, float, &T::x>, nullptr},
                                          {"y", &GetMember<T, float, &T::y>, nullptr},
                                          {"z", &GetMember<T, float, &T::z>, nullptr}};
    return fields;
  }
};

template <>
struct ValueFields<engine::Quaternion> {
  using T = engine::Quaternion;
  static std::span<const FieldInfo<T>> List() {
    static const FieldInfo<T> fields[] = {{"x", &GetMember<T, float, &T::x>, nullptr},
                                          {"y", &GetMember<T, float, &T::y>, nullptr},
                                          {"z", &GetMember<T, float, &T::z>, nullptr},
                                          {"w", &GetMember<T, float, &T::w>, nullptr}};
    return fields;
  }
};

template <>
struct ValueFields<engine::AnimationClipInfo> {
  using T = engine::AnimationClipInfo;
  static void ClipName(lua_State* L, const T& v) { lua_pushlstring(L, v.clipName.data(), v.clipName.size()); }
  static std::span<const FieldInfo<T>> List() {
    static const FieldInfo<T> fields[] = {{"clipName", &ClipName, nullptr},
                                          {"weight", &GetMember<T, float, &T::weight>, nullptr}};
    return fields;
  }
};

template <class K, class V>
struct ValueFields<engine::KeyValuePair<K, V>> {
  using T = engine::KeyValuePair<K, V>;
  static std::span<const FieldInfo<T>> List() {
    static const FieldInfo<T> fields[] = {{"Key", &GetMember<T, K, &T::Key>, nullptr},
                                          {"Value", &GetMember<T, V, &T::Value>, nullptr}};
    return fields;
  }
};

template <class... Ts>
struct ValueFields<std::tuple<Ts...>> {
  using T = std::tuple<Ts...>;
  template <std::size_t I>
  static void Item(lua_State* L, const T& v) {
    Cross<std::tuple_element_t<I, T>>::Push(L, std::get<I>(v));
  }
  static std::span<const FieldInfo<T>> List() {
    static const char* const names[] = {"Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7"};
    static const auto fields = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<FieldInfo<T>, sizeof...(Ts)>{FieldInfo<T>{names[I], &Item<I>, nullptr}...};
    }(std::index_sequence_for<Ts...>{});
    return fields;
  }
};

// ---- the value types' metamethods ----------------------------------------------------

template <class T>
const FieldInfo<T>& FieldOf(std::string_view name) {
  for (const FieldInfo<T>& field : ValueFields<T>::List())
    if (name == field.name) return field;
  throw engine::ArgumentError(TypeText<T>() + " has no field '" + std::string(name) + "'");
}

template <class T>
int ValueIndexBody(lua_State* L) {
  FieldOf<T>(engine::lua::CheckString(L, 2)).get(L, ValueAt<T>(L, 1));
  return 1;
}

template <class T>
int ValueNewIndexBody(lua_State* L) {
  std::string_view name = engine::lua::CheckString(L, 2);
  const FieldInfo<T>& field = FieldOf<T>(name);
  if (!field.set) throw engine::ArgumentError("field '" + std::string(name) + "' of " + TypeText<T>() + " is read-only");
  field.set(L, ValueAt<T>(L, 1), 3);
  return 0;
}

template <class T>
int ValueEqBody(lua_State* L) {
  auto* other = static_cast<T*>(luaL_testudata(L, 2, MetaName<T>()));
  lua_pushboolean(L, other && ValueAt<T>(L, 1) == *other);
  return 1;
}

// "Vector3{x=1, y=2, z=3}", or the type's own text form where it has one.
template <class T>
int ValueToStringBody(lua_State* L) {
  const T& value = ValueAt<T>(L, 1);
  std::string text;
  if constexpr (requires { ValueFields<T>::Text(value); }) {
    text = ValueFields<T>::Text(value);
  } else {
    text = TypeText<T>() + "{";
    bool first = true;
    for (const FieldInfo<T>& field : ValueFields<T>::List()) {
      field.get(L, value);
      text += std::string(first ? "" : ", ") + field.name + "=" + ErrorText(L, -1);
      lua_pop(L, 1);
      first = false;
    }
    text += "}";
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

}  // namespace roster::lua
