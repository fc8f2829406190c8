/*
 * Carries values whose type is known only at run time between Lua and engine::ObjectRef, and words
 * the errors for values that do not fit. ReadObject boxes a Lua value and PushObject turns it
 * back. Container metatables take part through SetCommonFields, which stores the boxer ReadObject
 * looks for, and RegisterObjectPusher, which fills the map PushObject searches. Lua values without
 * a C++ counterpart travel as LuaValue, a registry reference that checks a shared StateLife before
 * it touches the interpreter.
 */
#include <unordered_map>

#include "roster/lua/internal/Values.h"

namespace roster::lua {
namespace {

constexpr const char* kOpaqueType = "roster object";
constexpr const char* kLifeKey = "roster state life";
constexpr const char* kTypeField = "__roster_type";

// A function-local static, so that registrations made during static initialisation find the map
// already constructed.
std::unordered_map<std::type_index, ObjectPusher>& Pushers() {
  static std::unordered_map<std::type_index, ObjectPusher> pushers;
  return pushers;
}

// The sentinel's finaliser runs when the state closes, after those of the
// values made later (finalisers run in reverse order of creation).
int LifeGc(lua_State* L) {
  // The flag is cleared before this owner goes: a LuaValue that outlives the state shares the same
  // StateLife and must see false.
  auto* life = static_cast<std::shared_ptr<StateLife>*>(lua_touserdata(L, 1));
  (*life)->alive = false;
  // Lua owns the userdata's memory, so the destructor is run and nothing is freed here.
  life->~shared_ptr<StateLife>();
  return 0;
}

// Turns a coroutine into the main thread of its state, which lives as long as the state does.
lua_State* MainOf(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  return main;
}

// Unchecked cast: it is reached through the box field of the opaque metatable, which vouches for
// the type.
engine::ObjectRef BoxOpaque(lua_State* L, int index) {
  return *static_cast<engine::ObjectRef*>(lua_touserdata(L, index));
}

int OpaqueGc(lua_State* L) {
  static_cast<engine::ObjectRef*>(lua_touserdata(L, 1))->~ObjectRef();
  return 0;
}

void PushOpaque(lua_State* L, const engine::ObjectRef& object) {
  // The object is constructed before the metatable is set, so the finaliser cannot meet raw
  // memory.
  new (lua_newuserdatauv(L, sizeof(engine::ObjectRef), 0)) engine::ObjectRef(object);
  // True on the first use in a state; later calls just push the existing metatable.
  if (luaL_newmetatable(L, kOpaqueType)) {
    lua_pushcfunction(L, &OpaqueGc);
    lua_setfield(L, -2, "__gc");
    SetCommonFields(L, &BoxOpaque, "object");
  }
  lua_setmetatable(L, -2);
}

// The type text of our userdata at index, or Lua's type name.
std::string TypeNameAt(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
    lua_getfield(L, -1, kTypeField);
    // Userdata whose metatable lacks the type field is reported as plain "userdata".
    std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "userdata";
    lua_pop(L, 2);
    return name;
  }
  return luaL_typename(L, index);
}

}  // namespace

// Element 3 of argument 2, for instance, reads "element 3 of argument #2".
std::string At::Text() const {
  switch (what) {
    case Argument: return "bad argument #" + std::to_string(argument);
    case Element: return "element " + std::to_string(element) + " of argument #" + std::to_string(argument);
    case Result: return "the result of the function of argument #" + std::to_string(argument);
    case Field: return std::string(field);
    case Key: return "a key of argument #" + std::to_string(argument);
  }
  return {};
}

// Does not return. A nil given as an event's listener yields "bad argument #2: a function
// expected, got nil".
void Fail(const At& at, const std::string& expected, const std::string& got) {
  throw engine::ArgumentError(at.Text() + ": " + expected + " expected, got " + got);
}

void Fail(const At& at, const std::string& expected, lua_State* L, int index) {
  Fail(at, expected, TypeNameAt(L, index));
}

// lua_checkstack reports failure by its result, so the error can leave as a C++ exception.
void EnsureStack(lua_State* L, int slots) {
  if (!lua_checkstack(L, slots)) throw engine::Error("the Lua stack cannot grow");
}

std::string ErrorText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      std::size_t len = 0;
      // Works on a copy, because lua_tolstring turns a number into a string in its own slot.
      lua_pushvalue(L, index);
      const char* s = lua_tolstring(L, -1, &len);
      std::string text(s, len);
      lua_pop(L, 1);
      return text;
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL: return "nil";
    default: return TypeNameAt(L, index);
  }
}

// The reference is to a static that a call for another state overwrites, so a caller that keeps
// the life must copy the pointer.
const std::shared_ptr<StateLife>& LifeOf(lua_State* L) {
  static std::shared_ptr<StateLife> current;
  lua_State* main = MainOf(L);
  // The address alone is not enough: a new state may be allocated where a closed one was, hence
  // the alive test.
  if (current && current->alive && current->main == main) return current;
  lua_getfield(L, LUA_REGISTRYINDEX, kLifeKey);
  if (auto* held = static_cast<std::shared_ptr<StateLife>*>(lua_touserdata(L, -1))) {
    current = *held;
  } else {
    current = std::make_shared<StateLife>(StateLife{main, true});
    new (lua_newuserdatauv(L, sizeof(std::shared_ptr<StateLife>), 0)) std::shared_ptr<StateLife>(current);
    lua_newtable(L);
    lua_pushcfunction(L, &LifeGc);
    // __gc must be in the metatable before lua_setmetatable, or Lua does not mark the sentinel for
    // finalisation.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kLifeKey);
  }
  // Removes the userdata found, or the nil that the lookup left under the new one.
  lua_pop(L, 1);
  return current;
}

LuaValue::LuaValue(lua_State* L, int index) : life_(LifeOf(L)), identity_(lua_topointer(L, index)) {
  // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
  lua_pushvalue(L, index);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaValue::~LuaValue() {
  // Released through the main thread, since the coroutine that made the value may be gone. After
  // closing there is nothing left to release.
  if (life_->alive) luaL_unref(life_->main, LUA_REGISTRYINDEX, ref_);
}

void LuaValue::Push(lua_State* L) const {
  // Any coroutine of the same state may push the value; comparing L first spares the registry
  // lookup on the main thread.
  if (!life_->alive || (L != life_->main && MainOf(L) != life_->main))
    throw engine::ArgumentError("a Lua value of a closed or other interpreter state");
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

// A second registration of a type changes nothing. The constant result lets a static member's
// initialiser make the call.
bool RegisterObjectPusher(std::type_index type, ObjectPusher pusher) {
  Pushers().emplace(type, pusher);
  return true;
}

// Expects the metatable on top of the stack.
void SetCommonFields(lua_State* L, Boxer boxer, const char* typeText) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(boxer));
  lua_setfield(L, -2, kBoxField);
  lua_pushstring(L, typeText);
  lua_setfield(L, -2, kTypeField);
}

engine::ObjectRef ReadObject(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return engine::ObjectRef();
    case LUA_TBOOLEAN: return engine::ObjectRef::Make<bool>(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      // The number's subtype is kept: 3 is boxed as int64, 3.0 as double.
      if (lua_isinteger(L, index)) return engine::ObjectRef::Make<std::int64_t>(lua_tointeger(L, index));
      return engine::ObjectRef::Make<double>(lua_tonumber(L, index));
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return engine::ObjectRef::MakeText(std::string(s, len));
    }
    case LUA_TUSERDATA:
      if (lua_getmetatable(L, index)) {
        lua_getfield(L, -1, kBoxField);
        auto boxer = reinterpret_cast<Boxer>(lua_touserdata(L, -1));
        lua_pop(L, 2);
        // A missing box field reads as null, and such userdata is then held by reference like a
        // table or function.
        if (boxer) return boxer(L, index);
      }
      break;
    default: break;
  }
  return engine::ObjectRef::Make<LuaValue>(L, index);
}

void PushObject(lua_State* L, const engine::ObjectRef& object) {
  // Gives back the very Lua value that was read, so tables and functions keep their identity.
  if (const LuaValue* value = object.TryGet<LuaValue>()) return value->Push(L);
  if (object.IsNull()) return lua_pushnil(L);
  if (object.IsText()) {
    const std::string& text = object.Text();
    lua_pushlstring(L, text.data(), text.size());
    return;
  }
  if (const auto* n = object.TryGet<std::int64_t>()) return lua_pushinteger(L, *n);
  if (const auto* n = object.TryGet<double>()) return lua_pushnumber(L, *n);
  if (const auto* b = object.TryGet<bool>()) return lua_pushboolean(L, *b);
  // int32 and float widen here, so an int32 that passes through Lua comes back as int64.
  if (const auto* n = object.TryGet<std::int32_t>()) return lua_pushinteger(L, *n);
  if (const auto* n = object.TryGet<float>()) return lua_pushnumber(L, *n);
  if (const auto* e = object.TryGet<Enum>()) return lua_pushinteger(L, static_cast<std::int32_t>(*e));
  auto it = Pushers().find(object.Type());
  if (it != Pushers().end()) return it->second(L, object);
  // With no pusher for the type, the object crosses as a handle that ReadObject can unbox again.
  PushOpaque(L, object);
}

}  // namespace roster::lua
