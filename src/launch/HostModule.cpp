/*
 * Builds the Lua module "host", through which game scripts reach the native classes. Function
 * tables wrap class-wide calls, while three registered types give scripts objects with methods. A
 * call runs under Bridge, reads its arguments from the Lua stack, calls the native class and
 * pushes the result, returning the number of values pushed. OpenHost puts the tables together, and
 * RegisterHostModule hands it to the interpreter.
 */
#include "launch/HostModule.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/LocalConfig.h"
#include "content/AssetBundleMap.h"
#include "content/ZlibUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/script/Interpreter.h"
#include "engine/script/LuaBridge.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/base/json.h"
#include "identity/Build.h"
#include "identity/BuildVersion.h"
#include "launch/SceneController.h"
#include "launch/StartController.h"
#include "roster/lua/RosterModule.h"

namespace launch {
namespace {

using namespace engine::lua;

// Each type name ties three places together: NewType in OpenHost, PushShared where an object is
// handed out, and CheckShared where a method takes it back. Use the constants in all three, so
// that the names cannot drift apart.
constexpr const char* kMapType = "starthost.AssetBundleMap";
constexpr const char* kBuildVersionType = "starthost.BuildVersion";
constexpr const char* kLocalConfigType = "starthost.LocalConfig";

// One entry of a function table, its Lua name written once: the body runs
// under Bridge, and errors name the binding prefix##name.
#define HOST_FN(prefix, name, ...)                                                   \
  luaL_Reg {                                                                         \
    #name, [](lua_State* L) -> int {                                                 \
      return ::engine::lua::Bridge(L, prefix #name, [](lua_State* L) -> int {        \
        (void)L;                                                                     \
        __VA_ARGS__                                                                  \
      });                                                                            \
    }                                                                                \
  }

// BUILD_GETTER(VerMJ) makes the entry "VerMJ", whose errors name "Build_VerMJ". The Push overload
// follows from the getter's return type, so a getter with a record result, such as ThirdParty,
// needs an entry of its own.
#define BUILD_GETTER(member) HOST_FN("Build_", member, Push(L, Build::member()); return 1;)
// Argument 1 is the config object and argument 2 the lookup text, which may be left out.
#define CONFIG_LOOKUP(op) \
  HOST_FN("LocalConfig_", op, Push(L, CheckShared<Config>(L, 1, kLocalConfigType).op(OptString(L, 2))); return 1;)

using Map = Utilities::AssetBundleMap;
using Config = Meta::LocalConfig;

// Keeps "no list" apart from "empty list": scripts get nil for the first and an empty table for
// the second.
void PushListOrNil(lua_State* L, const std::shared_ptr<std::vector<std::string>>& list) {
  if (list)
    PushList(L, *list);
  else
    lua_pushnil(L);
}

// Pushes exactly one value on every path: nil, an empty table, or a table such as {adjust =
// {envSandbox = true}}. It is a copy, so a script that writes to it does not change the build's
// record.
void PushThirdParty(lua_State* L) {
  auto thirdParty = Build::ThirdParty();
  if (!thirdParty) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, 0, 1);
  if (thirdParty->adjust) {
    lua_createtable(L, 0, 1);
    lua_pushboolean(L, thirdParty->adjust->envSandbox);
    lua_setfield(L, -2, "envSandbox");
    // lua_setfield pops the value it stores. After the flag is stored the inner table is on top
    // again and the outer one at -2, so the same index now means the outer table.
    lua_setfield(L, -2, "adjust");
  }
}

std::int32_t CheckBuildNo(lua_State* L, int index) {
  lua_Integer number = CheckInteger(L, index);
  // The range is checked before narrowing, because the cast alone would turn 4294967303 into 7 and
  // a wrong build number would go unnoticed.
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    throw engine::OverflowError("build number out of the 32-bit range: " + std::to_string(number));
  return static_cast<std::int32_t>(number);
}

// Copies the entry into plain Lua tables, so scripts hold no reference to the native record and
// their changes do not reach it.
void PushVersionInfo(lua_State* L, const std::shared_ptr<BuildVersion::VersionInfo>& info) {
  if (!info) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, 0, 3);
  Push(L, info->version);
  lua_setfield(L, -2, "version");
  Push(L, info->buildNo);
  lua_setfield(L, -2, "buildNo");
  // The list's table is made even when the entry has no list, so a script can loop over hashInfos
  // without a nil check.
  lua_createtable(L, 0, 0);
  if (info->hashInfos) {
    // Lua lists start at 1 while positions in the native list start at 0: the record at position 0
    // lands in hashInfos[1]. Its index field is passed on unchanged, so it must not be used as a
    // Lua subscript directly.
    lua_Integer i = 1;
    for (const auto& h : *info->hashInfos) {
      lua_createtable(L, 0, 3);
      Push(L, h->hash);
      lua_setfield(L, -2, "hash");
      lua_pushinteger(L, h->reStart);
      lua_setfield(L, -2, "reStart");
      lua_pushinteger(L, h->index);
      lua_setfield(L, -2, "index");
      lua_rawseti(L, -2, i++);
    }
  }
  lua_setfield(L, -2, "hashInfos");
}

// --- SceneController ---------------------------------------------------
engine::GameObject* FindIn(engine::GameObject* object, const std::string& name) {
  // Depth first, the object itself before its children: if a root has the children B and X, and B
  // has a child X of its own, the X under B is found.
  if (object->name() == name) return object;
  for (auto* child : object->children())
    if (auto* found = FindIn(child, name)) return found;
  return nullptr;
}

// The first object of that name in the loaded scenes, in load order.
engine::GameObject* FindObject(const std::string& name) {
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
    for (auto* root : engine::SceneManager::GetSceneAt(i).GetRootGameObjects())
      if (auto* found = FindIn(root, name)) return found;
  return nullptr;
}

// --- the tables ----------------------------------------------------------

const luaL_Reg kLog[] = {
    HOST_FN("Log", Info, engine::Log::Info(CheckString(L, 1)); return 0;),
    HOST_FN("Log", Warning, engine::Log::Warning(CheckString(L, 1)); return 0;),
    HOST_FN("Log", Error, engine::Log::Error(CheckString(L, 1)); return 0;),
    {nullptr, nullptr}};

// For ReloadBuildInfo both arguments are checked before Build is called, so a build number outside
// 32 bits raises an error and leaves the stored version and number as they were. The BuildType_
// texts are not functions and are added in OpenHost.
const luaL_Reg kBuild[] = {
    BUILD_GETTER(CurVersion),
    BUILD_GETTER(VerMJ),
    BUILD_GETTER(VerMN1),
    BUILD_GETTER(VerMN2),
    BUILD_GETTER(BuildNo),
    BUILD_GETTER(BuildNoForEditor),
    BUILD_GETTER(BuildType),
    BUILD_GETTER(JumpSDK),
    BUILD_GETTER(VersionNumberOnly),
    BUILD_GETTER(Version),
    BUILD_GETTER(FullVer),
    BUILD_GETTER(NativeFullVer),
    BUILD_GETTER(PlayerPlatform),
    BUILD_GETTER(InAppPlatform),
    BUILD_GETTER(IsInAppPlatformFake),
    BUILD_GETTER(IsInAppPlatformZQFake),
    BUILD_GETTER(IsInAppPlatformEngineFake),
    BUILD_GETTER(InAppPlatformForGameLog),
    BUILD_GETTER(IsTestBuild),
    HOST_FN("Build_", ThirdParty, PushThirdParty(L); return 1;),
    HOST_FN("Build_", LoadBuildInfo, Build::LoadBuildInfo(); return 0;),
    HOST_FN("Build_", ReloadBuildInfo, {
      std::string version(CheckString(L, 1));
      Build::ReloadBuildInfo(version, CheckBuildNo(L, 2));
      return 0;
    }),
    {nullptr, nullptr}};

// GetAssetBundleMap gives nil while there is no map, so scripts can test the result; an empty
// pointer is not wrapped as an object.
const luaL_Reg kStartController[] = {
    HOST_FN("Start_", UnloadStartScene, StartController::UnloadStartScene(); return 0;),
    HOST_FN("Start_", UnloadAssetBundle, StartController::UnloadAssetBundle(); return 0;),
    HOST_FN("Start_", GetAssetBundleMap, {
      auto map = StartController::GetAssetBundleMap();
      if (!map)
        lua_pushnil(L);
      else
        PushShared(L, std::move(map), kMapType);
      return 1;
    }),
    {nullptr, nullptr}};

// Methods of a map object, which is argument 1, so scripts call them with a colon. They work on
// the native map itself, and SetABHash or Refresh from Lua acts on the map the host uses.
// GetDependencyAll keeps a missing exclusion list (null) apart from an empty one, and reads a
// given list into a new vector, leaving the script's table alone. Names puts "" for an entry
// without a name, so the list has as many items as Count reports.
const luaL_Reg kMapMethods[] = {
    HOST_FN("Map_", GetPath, Push(L, CheckShared<Map>(L, 1, kMapType).GetPath(OptString(L, 2))); return 1;),
    HOST_FN("Map_", GetDependency,
            PushListOrNil(L, CheckShared<Map>(L, 1, kMapType).GetDependency(OptString(L, 2))); return 1;),
    HOST_FN("Map_", GetDependencyAll, {
      auto& map = CheckShared<Map>(L, 1, kMapType);
      auto name = OptString(L, 2);
      std::shared_ptr<std::vector<std::string>> exclusions;
      if (!lua_isnoneornil(L, 3)) exclusions = std::make_shared<std::vector<std::string>>(ReadList(L, 3));
      PushList(L, map.GetDependencyAll(name, exclusions));
      return 1;
    }),
    HOST_FN("Map_", SetABHash, CheckShared<Map>(L, 1, kMapType).SetABHash(OptString(L, 2), OptString(L, 3)); return 0;),
    HOST_FN("Map_", ABExists,
            Push(L, CheckShared<Map>(L, 1, kMapType).ABExists(OptString(L, 2), OptString(L, 3))); return 1;),
    HOST_FN("Map_", Refresh, CheckShared<Map>(L, 1, kMapType).Refresh(); return 0;),
    HOST_FN("Map_", LoadABMap, CheckShared<Map>(L, 1, kMapType).LoadABMap(); return 0;),
    HOST_FN("Map_", Count, {
      lua_pushinteger(L, static_cast<lua_Integer>(CheckShared<Map>(L, 1, kMapType).assetBundleData.size()));
      return 1;
    }),
    HOST_FN("Map_", Names, {
      std::vector<std::string> names;
      for (const auto& data : CheckShared<Map>(L, 1, kMapType).assetBundleData) names.push_back(data->name.value_or(""));
      PushList(L, names);
      return 1;
    }),
    {nullptr, nullptr}};

// Scripts name scene objects by text, as no native object pointer is handed to Lua. With several
// objects of one name the first found is used, and an unknown name raises LookupError before
// SceneController is called. GetActiveScene likewise gives the scene's name, or nil when the scene
// is not valid.
const luaL_Reg kSceneController[] = {
    HOST_FN("Scene_", DontDestroyOnLoadScene, {
      std::string name(CheckString(L, 1));
      auto* object = FindObject(name);
      if (!object) throw engine::LookupError("no object named \"" + name + "\"");
      SceneController::DontDestroyOnLoadScene(object);
      return 0;
    }),
    HOST_FN("Scene_", GetActiveScene, {
      auto scene = SceneController::GetActiveScene();
      if (!scene.IsValid())
        lua_pushnil(L);
      else
        Push(L, scene.name());
      return 1;
    }),
    HOST_FN("Scene_", ReStartGame, SceneController::ReStartGame(); return 0;),
    {nullptr, nullptr}};

// Lua strings may hold zero bytes, so input and output both travel with an explicit length; a C
// string call would cut the data at the first zero. The input is a view of the Lua string, not a
// copy, and stays valid because the argument remains on the stack during the call.
const luaL_Reg kZlibUtil[] = {
    HOST_FN("Zlib_", Decompress, {
      std::string_view data = CheckString(L, 1);
      auto out = K408::Util::ZlibUtil::Decompress(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
      lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), out.size());
      return 1;
    }),
    {nullptr, nullptr}};

// The table is filled before it is pushed, so a text that the reader rejects with an exception
// gives the script an error and no half-filled object.
const luaL_Reg kBuildVersion[] = {
    HOST_FN("BuildVersion_", FromJson, {
      auto table = std::make_shared<BuildVersion>();
      engine::json::FromJsonOverwrite(CheckString(L, 1), *table);
      PushShared(L, std::move(table), kBuildVersionType);
      return 1;
    }),
    {nullptr, nullptr}};

// GetReStart picks its form by the number of arguments, not by nil alone. t:GetReStart(b, n) has a
// stack top of 3 and asks only for the target's own flag. t:GetReStart(b, n, nil) has a top of 4
// and takes the form with a current hash, here absent: it can match a record without a hash, and
// otherwise falls back to the target's flag.
const luaL_Reg kBuildVersionMethods[] = {
    HOST_FN("BuildVersion_", GetVersionInfo,
            PushVersionInfo(L, CheckShared<BuildVersion>(L, 1, kBuildVersionType).GetVersionInfo(OptString(L, 2)));
            return 1;),
    HOST_FN("BuildVersion_", GetReStart, {
      auto& table = CheckShared<BuildVersion>(L, 1, kBuildVersionType);
      bool result = lua_isnoneornil(L, 4) && lua_gettop(L) < 4
                        ? table.GetReStart(OptString(L, 2), OptString(L, 3))
                        : table.GetReStart(OptString(L, 2), OptString(L, 3), OptString(L, 4));
      Push(L, result);
      return 1;
    }),
    HOST_FN("BuildVersion_", HashExists, {
      Push(L, CheckShared<BuildVersion>(L, 1, kBuildVersionType).HashExists(OptString(L, 2), OptString(L, 3)));
      return 1;
    }),
    {nullptr, nullptr}};

// FromJson takes any number of texts and reads them into one config in argument order, so base
// settings come first and overrides after them. With no argument the result is a config with its
// default values.
const luaL_Reg kLocalConfig[] = {
    HOST_FN("LocalConfig_", FromJson, {
      auto config = std::make_shared<Config>();
      int top = lua_gettop(L);
      for (int i = 1; i <= top; ++i) engine::json::FromJsonOverwrite(CheckString(L, i), *config);
      PushShared(L, std::move(config), kLocalConfigType);
      return 1;
    }),
    {nullptr, nullptr}};

const luaL_Reg kLocalConfigMethods[] = {
    CONFIG_LOOKUP(GetServerBaseURLFor),
    CONFIG_LOOKUP(GetGameLogBaseURLFor),
    CONFIG_LOOKUP(GetDataCliURLFor),
    CONFIG_LOOKUP(GetDataTxtURLFor),
    CONFIG_LOOKUP(GetDataABURLFor),
    CONFIG_LOOKUP(GetDataABVersionURLFor),
    CONFIG_LOOKUP(GetDataVersionMappingURLFor),
    {nullptr, nullptr}};

#undef CONFIG_LOOKUP
#undef BUILD_GETTER
#undef HOST_FN

int OpenHost(lua_State* L) {
  // The 1 is the net number of values this function may leave on the stack: the module table.
  // Every other push below has to be matched by a pop or a lua_setfield.
  engine::LuaStackGuard guard(L, "OpenHost", 1);
  NewType<Map>(L, kMapType, kMapMethods);
  NewType<BuildVersion>(L, kBuildVersionType, kBuildVersionMethods);
  NewType<Config>(L, kLocalConfigType, kLocalConfigMethods);

  lua_newtable(L);
  NewTable(L, kLog, "Log");
  NewTable(L, kBuild, "Build");
  // NewTable has stored the new table under its name and left the module table on top, so the
  // Build table is fetched back to receive its constants. In the loop it sits at -2, below the
  // value just pushed.
  lua_getfield(L, -1, "Build");
  for (auto [name, value] : {std::pair{"BuildType_Release", Build::BuildType_Release},
                             std::pair{"BuildType_Dev", Build::BuildType_Dev},
                             std::pair{"BuildType_Cehua", Build::BuildType_Cehua},
                             std::pair{"BuildType_Qa", Build::BuildType_Qa},
                             std::pair{"BuildType_HW", Build::BuildType_HW}}) {
    Push(L, value);
    lua_setfield(L, -2, name);
  }
  // Brings the module table back to the top; without this the following tables would end up inside
  // Build.
  lua_pop(L, 1);
  NewTable(L, kStartController, "StartController");
  NewTable(L, kSceneController, "SceneController");
  NewTable(L, kZlibUtil, "ZlibUtil");
  NewTable(L, kBuildVersion, "BuildVersion");
  NewTable(L, kLocalConfig, "LocalConfig");
  roster::lua::PushModule(L);
  // PushModule leaves the roster table on top, and this stores it in the module table and pops it.
  lua_setfield(L, -2, "Roster");
  return 1;
}

}  // namespace

// Needs no lua_State, since the interpreter passes one to OpenHost. The name given here is the
// module's own; the "starthost." names belong to the object types.
void RegisterHostModule() { engine::Interpreter::RegisterModule("host", OpenHost); }

}  // namespace launch
