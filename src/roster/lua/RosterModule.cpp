/*
 * Builds the host.Roster table and answers its calls. A call enters through a bridged function
 * whose body looks the text up in the Registry; for a form, the entry's row type then selects the
 * function in Bindings() that pushes the compiled form. The value constructors read their
 * arguments and push one value. PushModule assembles the table and derives run and new from form
 * with a small Lua chunk.
 */
#include "roster/lua/RosterModule.h"

#include <string>
#include <utility>
#include <typeindex>
#include <unordered_map>

#include "engine/script/LuaBridge.h"
#include "roster/Registry.h"
#include "roster/lua/internal/Bindings.h"
#include "roster/lua/internal/Values.h"

namespace roster::lua {
namespace {

// Every row's binding, by row type: the same rows the registry was built from.
const BindingMap& Bindings() {
  // Filled on the first call: the fold runs AddBindings<0> up to AddBindings<9>, as kHolderCount
  // is 10.
  static const BindingMap bindings = [] {
    BindingMap out;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (AddBindings<I>(out), ...);
    }(std::make_index_sequence<kHolderCount>{});
    return out;
  }();
  return bindings;
}

// The returned reference outlives the local answer, because the answer holds pointers to registry
// entries, which last as long as the process.
const Entry& Provided(std::string_view text) {
  Registry::Answer answer = Registry::Get().Check(text);
  if (!answer.Provided()) {
    std::string reason = answer.Reason();
    // The combination's own entry exists here, so a requirement is what is missing. Reason() names
    // just that one, hence the canonical text in front.
    if (answer.entries.front()) reason = answer.Canonical() + ": " + reason;
    throw engine::LookupError(reason);
  }
  return *answer.entries.front();
}

int ProvidedBody(lua_State* L) {
  Registry::Answer answer = Registry::Get().Check(engine::lua::CheckString(L, 1));
  if (answer.Provided()) {
    engine::lua::Push(L, answer.Canonical());
    return 1;
  }
  lua_pushnil(L);
  engine::lua::Push(L, answer.Reason());
  return 2;
}

int FormOfBody(lua_State* L) {
  const Entry& entry = Provided(engine::lua::CheckString(L, 1));
  // The Lua function new passes true as argument 2 and so accepts container words alone; run
  // leaves it out.
  if (lua_toboolean(L, 2) && FindWord(entry.combination.word)->wordClass != WordClass::Container)
    throw engine::ArgumentError(entry.text + " is not a container type");
  Bindings().at(entry.row)(L, &entry);
  return 1;
}

int TargetIDBody(lua_State* L) {
  // An empty optional makes the constructor throw, so nothing is pushed.
  PushValue(L, UI::Badge::TargetID(engine::lua::OptString(L, 1)));
  return 1;
}

// Absent and nil both become T{}, so Vector3(1) gives (1, 0, 0).
template <class T>
T OptionalArg(lua_State* L, int index) {
  return lua_isnoneornil(L, index) ? T{} : Cross<T>::Read(L, index, At::Arg(index));
}

int AttackHitBody(lua_State* L) {
  PushValue(L, Battle::Unit::AttenuationAttackHitInfo{OptionalArg<std::int32_t>(L, 1),
                                                      OptionalArg<std::int32_t>(L, 2)});
  return 1;
}

int Vector3Body(lua_State* L) {
  PushValue(L, engine::Vector3{OptionalArg<float>(L, 1), OptionalArg<float>(L, 2), OptionalArg<float>(L, 3)});
  return 1;
}

// w defaults to 0 like the rest, so Quaternion() gives (0, 0, 0, 0).
int QuaternionBody(lua_State* L) {
  PushValue(L, engine::Quaternion{OptionalArg<float>(L, 1), OptionalArg<float>(L, 2), OptionalArg<float>(L, 3),
                                  OptionalArg<float>(L, 4)});
  return 1;
}

int AnimationClipInfoBody(lua_State* L) {
  PushValue(L, engine::AnimationClipInfo{std::string(engine::lua::CheckString(L, 1)), OptionalArg<float>(L, 2)});
  return 1;
}

// For example, (form, FormOfBody) defines form(L), which runs FormOfBody under the name
// "Roster.form".
#define STARTHOST_ROSTER_FN(name, body) \
  int name(lua_State* L) { return engine::lua::Bridge(L, "Roster." #name, &body); }
STARTHOST_ROSTER_FN(provided, ProvidedBody)
STARTHOST_ROSTER_FN(form, FormOfBody)
STARTHOST_ROSTER_FN(TargetID, TargetIDBody)
STARTHOST_ROSTER_FN(AttenuationAttackHitInfo, AttackHitBody)
STARTHOST_ROSTER_FN(Vector3, Vector3Body)
STARTHOST_ROSTER_FN(Quaternion, QuaternionBody)
STARTHOST_ROSTER_FN(AnimationClipInfo, AnimationClipInfoBody)
#undef STARTHOST_ROSTER_FN

// run and new are form(text)(...): written in Lua, so the form's own
// protected call is the only one.
constexpr const char kSugar[] = R"(local form = ...
return function(text, ...) return form(text)(...) end,
       function(text, ...) return form(text, true)(...) end)";

}  // namespace

// Null until an event's invoke method sets it; that method puts the earlier value back when it
// ends.
lua_State*& InvokingState() {
  static lua_State* state = nullptr;
  return state;
}

void PushModule(lua_State* L) {
  static const luaL_Reg functions[] = {{"provided", &provided},
                                       {"form", &form},
                                       {"TargetID", &TargetID},
                                       {"AttenuationAttackHitInfo", &AttenuationAttackHitInfo},
                                       {"Vector3", &Vector3},
                                       {"Quaternion", &Quaternion},
                                       {"AnimationClipInfo", &AnimationClipInfo},
                                       {nullptr, nullptr}};
  (void)LifeOf(L);
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  luaL_loadbuffer(L, kSugar, sizeof(kSugar) - 1, "=host.Roster");
  lua_getfield(L, -2, "form");
  // The chunk receives form and leaves table, run, new on the stack. new is on top, so it is
  // stored first.
  lua_call(L, 1, 2);
  lua_setfield(L, -3, "new");
  lua_setfield(L, -2, "run");
}

}  // namespace roster::lua
