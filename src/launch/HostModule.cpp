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

namespace launch {
namespace {

using namespace engine::lua;

constexpr const char* kMapType = "starthost.AssetBundleMap";
constexpr const char* kBuildVersionType = "starthost.BuildVersion";
constexpr const char* kLocalConfigType = "starthost.LocalConfig";

// --- Log ---------------------------------------------------------------
STARTHOST_LUA_FN(LogInfo, engine::Log::Info(CheckString(L, 1)); return 0;)
STARTHOST_LUA_FN(LogWarning, engine::Log::Warning(CheckString(L, 1)); return 0;)
STARTHOST_LUA_FN(LogError, engine::Log::Error(CheckString(L, 1)); return 0;)

// --- Build -------------------------------------------------------------
#define BUILD_GETTER(member) STARTHOST_LUA_FN(Build_##member, Push(L, Build::member()); return 1;)
BUILD_GETTER(CurVersion)
BUILD_GETTER(VerMJ)
BUILD_GETTER(VerMN1)
BUILD_GETTER(VerMN2)
BUILD_GETTER(BuildNo)
BUILD_GETTER(BuildNoForEditor)
BUILD_GETTER(BuildType)
BUILD_GETTER(JumpSDK)
BUILD_GETTER(VersionNumberOnly)
BUILD_GETTER(Version)
BUILD_GETTER(FullVer)
BUILD_GETTER(NativeFullVer)
BUILD_GETTER(PlayerPlatform)
BUILD_GETTER(InAppPlatform)
BUILD_GETTER(IsInAppPlatformFake)
BUILD_GETTER(IsInAppPlatformZQFake)
BUILD_GETTER(IsInAppPlatformEngineFake)
BUILD_GETTER(InAppPlatformForGameLog)
BUILD_GETTER(IsTestBuild)
#undef BUILD_GETTER

STARTHOST_LUA_FN(Build_ThirdParty, {
  auto thirdParty = Build::ThirdParty();
  if (!thirdParty) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 1);
  if (thirdParty->adjust) {
    lua_createtable(L, 0, 1);
    lua_pushboolean(L, thirdParty->adjust->envSandbox);
    lua_setfield(L, -2, "envSandbox");
    lua_setfield(L, -2, "adjust");
  }
  return 1;
})
STARTHOST_LUA_FN(Build_LoadBuildInfo, Build::LoadBuildInfo(); return 0;)
STARTHOST_LUA_FN(Build_ReloadBuildInfo, {
  std::string version(CheckString(L, 1));
  lua_Integer number = CheckInteger(L, 2);
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    throw engine::OverflowError("build number out of the 32-bit range: " + std::to_string(number));
  auto buildNo = static_cast<std::int32_t>(number);
  Build::ReloadBuildInfo(version, buildNo);
  return 0;
})

// --- StartController ---------------------------------------------------
STARTHOST_LUA_FN(Start_UnloadStartScene, StartController::UnloadStartScene(); return 0;)
STARTHOST_LUA_FN(Start_UnloadAssetBundle, StartController::UnloadAssetBundle(); return 0;)
STARTHOST_LUA_FN(Start_GetAssetBundleMap, {
  auto map = StartController::GetAssetBundleMap();
  if (!map) {
    lua_pushnil(L);
    return 1;
  }
  PushShared(L, std::move(map), kMapType);
  return 1;
})

using Map = Utilities::AssetBundleMap;
STARTHOST_LUA_FN(Map_GetPath, Push(L, CheckShared<Map>(L, 1, kMapType).GetPath(OptString(L, 2))); return 1;)
STARTHOST_LUA_FN(Map_GetDependency, {
  auto list = CheckShared<Map>(L, 1, kMapType).GetDependency(OptString(L, 2));
  if (!list)
    lua_pushnil(L);
  else
    PushList(L, *list);
  return 1;
})
STARTHOST_LUA_FN(Map_GetDependencyAll, {
  auto& map = CheckShared<Map>(L, 1, kMapType);
  auto name = OptString(L, 2);
  std::shared_ptr<std::vector<std::string>> exclusions;
  if (!lua_isnoneornil(L, 3)) exclusions = std::make_shared<std::vector<std::string>>(ReadList(L, 3));
  PushList(L, map.GetDependencyAll(name, exclusions));
  return 1;
})
STARTHOST_LUA_FN(Map_SetABHash, CheckShared<Map>(L, 1, kMapType).SetABHash(OptString(L, 2), OptString(L, 3)); return 0;)
STARTHOST_LUA_FN(Map_ABExists, Push(L, CheckShared<Map>(L, 1, kMapType).ABExists(OptString(L, 2), OptString(L, 3))); return 1;)
STARTHOST_LUA_FN(Map_Refresh, CheckShared<Map>(L, 1, kMapType).Refresh(); return 0;)
STARTHOST_LUA_FN(Map_LoadABMap, CheckShared<Map>(L, 1, kMapType).LoadABMap(); return 0;)
STARTHOST_LUA_FN(Map_Count, lua_pushinteger(L, static_cast<lua_Integer>(CheckShared<Map>(L, 1, kMapType).assetBundleData.size())); return 1;)
STARTHOST_LUA_FN(Map_Names, {
  std::vector<std::string> names;
  for (const auto& data : CheckShared<Map>(L, 1, kMapType).assetBundleData) names.push_back(data->name.value_or(""));
  PushList(L, names);
  return 1;
})

// --- SceneController ---------------------------------------------------
engine::GameObject* FindIn(engine::GameObject* object, const std::string& name) {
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

STARTHOST_LUA_FN(Scene_DontDestroyOnLoadScene, {
  std::string name(CheckString(L, 1));
  auto* object = FindObject(name);
  if (!object) throw engine::LookupError("no object named \"" + name + "\"");
  SceneController::DontDestroyOnLoadScene(object);
  return 0;
})
STARTHOST_LUA_FN(Scene_GetActiveScene, {
  auto scene = SceneController::GetActiveScene();
  if (!scene.IsValid())
    lua_pushnil(L);
  else
    Push(L, scene.name());
  return 1;
})
STARTHOST_LUA_FN(Scene_ReStartGame, SceneController::ReStartGame(); return 0;)

// --- ZlibUtil ----------------------------------------------------------
STARTHOST_LUA_FN(Zlib_Decompress, {
  std::string_view data = CheckString(L, 1);
  auto out = K408::Util::ZlibUtil::Decompress(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), out.size());
  return 1;
})

// --- BuildVersion ------------------------------------------------------
STARTHOST_LUA_FN(BuildVersion_FromJson, {
  auto table = std::make_shared<BuildVersion>();
  engine::json::FromJsonOverwrite(CheckString(L, 1), *table);
  PushShared(L, std::move(table), kBuildVersionType);
  return 1;
})
STARTHOST_LUA_FN(BuildVersion_GetVersionInfo, {
  auto info = CheckShared<BuildVersion>(L, 1, kBuildVersionType).GetVersionInfo(OptString(L, 2));
  if (!info) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 3);
  Push(L, info->version);
  lua_setfield(L, -2, "version");
  Push(L, info->buildNo);
  lua_setfield(L, -2, "buildNo");
  lua_createtable(L, 0, 0);
  if (info->hashInfos) {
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
  return 1;
})
STARTHOST_LUA_FN(BuildVersion_GetReStart, {
  auto& table = CheckShared<BuildVersion>(L, 1, kBuildVersionType);
  bool result = lua_isnoneornil(L, 4) && lua_gettop(L) < 4
                    ? table.GetReStart(OptString(L, 2), OptString(L, 3))
                    : table.GetReStart(OptString(L, 2), OptString(L, 3), OptString(L, 4));
  Push(L, result);
  return 1;
})
STARTHOST_LUA_FN(BuildVersion_HashExists, {
  Push(L, CheckShared<BuildVersion>(L, 1, kBuildVersionType).HashExists(OptString(L, 2), OptString(L, 3)));
  return 1;
})

// --- LocalConfig -------------------------------------------------------
using Config = Meta::LocalConfig;
STARTHOST_LUA_FN(LocalConfig_FromJson, {
  auto config = std::make_shared<Config>();
  int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i) engine::json::FromJsonOverwrite(CheckString(L, i), *config);
  PushShared(L, std::move(config), kLocalConfigType);
  return 1;
})
#define CONFIG_LOOKUP(op) \
  STARTHOST_LUA_FN(LocalConfig_##op, Push(L, CheckShared<Config>(L, 1, kLocalConfigType).op(OptString(L, 2))); return 1;)
CONFIG_LOOKUP(GetServerBaseURLFor)
CONFIG_LOOKUP(GetGameLogBaseURLFor)
CONFIG_LOOKUP(GetDataCliURLFor)
CONFIG_LOOKUP(GetDataTxtURLFor)
CONFIG_LOOKUP(GetDataABURLFor)
CONFIG_LOOKUP(GetDataABVersionURLFor)
CONFIG_LOOKUP(GetDataVersionMappingURLFor)
#undef CONFIG_LOOKUP

int OpenHost(lua_State* L) {
  engine::LuaStackGuard guard(L, "OpenHost", 1);
  static const luaL_Reg mapMethods[] = {{"GetPath", Map_GetPath},
                                        {"GetDependency", Map_GetDependency},
                                        {"GetDependencyAll", Map_GetDependencyAll},
                                        {"SetABHash", Map_SetABHash},
                                        {"ABExists", Map_ABExists},
                                        {"Refresh", Map_Refresh},
                                        {"LoadABMap", Map_LoadABMap},
                                        {"Count", Map_Count},
                                        {"Names", Map_Names},
                                        {nullptr, nullptr}};
  static const luaL_Reg versionMethods[] = {{"GetVersionInfo", BuildVersion_GetVersionInfo},
                                            {"GetReStart", BuildVersion_GetReStart},
                                            {"HashExists", BuildVersion_HashExists},
                                            {nullptr, nullptr}};
  static const luaL_Reg configMethods[] = {{"GetServerBaseURLFor", LocalConfig_GetServerBaseURLFor},
                                           {"GetGameLogBaseURLFor", LocalConfig_GetGameLogBaseURLFor},
                                           {"GetDataCliURLFor", LocalConfig_GetDataCliURLFor},
                                           {"GetDataTxtURLFor", LocalConfig_GetDataTxtURLFor},
                                           {"GetDataABURLFor", LocalConfig_GetDataABURLFor},
                                           {"GetDataABVersionURLFor", LocalConfig_GetDataABVersionURLFor},
                                           {"GetDataVersionMappingURLFor", LocalConfig_GetDataVersionMappingURLFor},
                                           {nullptr, nullptr}};
  NewType<Map>(L, kMapType, mapMethods);
  NewType<BuildVersion>(L, kBuildVersionType, versionMethods);
  NewType<Config>(L, kLocalConfigType, configMethods);

  static const luaL_Reg log[] = {{"Info", LogInfo}, {"Warning", LogWarning}, {"Error", LogError}, {nullptr, nullptr}};
  static const luaL_Reg build[] = {{"CurVersion", Build_CurVersion},
                                   {"VerMJ", Build_VerMJ},
                                   {"VerMN1", Build_VerMN1},
                                   {"VerMN2", Build_VerMN2},
                                   {"BuildNo", Build_BuildNo},
                                   {"BuildNoForEditor", Build_BuildNoForEditor},
                                   {"BuildType", Build_BuildType},
                                   {"JumpSDK", Build_JumpSDK},
                                   {"VersionNumberOnly", Build_VersionNumberOnly},
                                   {"Version", Build_Version},
                                   {"FullVer", Build_FullVer},
                                   {"NativeFullVer", Build_NativeFullVer},
                                   {"ThirdParty", Build_ThirdParty},
                                   {"PlayerPlatform", Build_PlayerPlatform},
                                   {"InAppPlatform", Build_InAppPlatform},
                                   {"IsInAppPlatformFake", Build_IsInAppPlatformFake},
                                   {"IsInAppPlatformZQFake", Build_IsInAppPlatformZQFake},
                                   {"IsInAppPlatformEngineFake", Build_IsInAppPlatformEngineFake},
                                   {"InAppPlatformForGameLog", Build_InAppPlatformForGameLog},
                                   {"IsTestBuild", Build_IsTestBuild},
                                   {"LoadBuildInfo", Build_LoadBuildInfo},
                                   {"ReloadBuildInfo", Build_ReloadBuildInfo},
                                   {nullptr, nullptr}};
  static const luaL_Reg start[] = {{"UnloadStartScene", Start_UnloadStartScene},
                                   {"UnloadAssetBundle", Start_UnloadAssetBundle},
                                   {"GetAssetBundleMap", Start_GetAssetBundleMap},
                                   {nullptr, nullptr}};
  static const luaL_Reg scene[] = {{"DontDestroyOnLoadScene", Scene_DontDestroyOnLoadScene},
                                   {"GetActiveScene", Scene_GetActiveScene},
                                   {"ReStartGame", Scene_ReStartGame},
                                   {nullptr, nullptr}};
  static const luaL_Reg zlib[] = {{"Decompress", Zlib_Decompress}, {nullptr, nullptr}};
  static const luaL_Reg buildVersion[] = {{"FromJson", BuildVersion_FromJson}, {nullptr, nullptr}};
  static const luaL_Reg localConfig[] = {{"FromJson", LocalConfig_FromJson}, {nullptr, nullptr}};

  lua_newtable(L);
  NewTable(L, log, "Log");
  NewTable(L, build, "Build");
  lua_getfield(L, -1, "Build");
  for (auto [name, value] : {std::pair{"BuildType_Release", Build::BuildType_Release},
                             std::pair{"BuildType_Dev", Build::BuildType_Dev},
                             std::pair{"BuildType_Cehua", Build::BuildType_Cehua},
                             std::pair{"BuildType_Qa", Build::BuildType_Qa},
                             std::pair{"BuildType_HW", Build::BuildType_HW}}) {
    Push(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
  NewTable(L, start, "StartController");
  NewTable(L, scene, "SceneController");
  NewTable(L, zlib, "ZlibUtil");
  NewTable(L, buildVersion, "BuildVersion");
  NewTable(L, localConfig, "LocalConfig");
  return 1;
}

}  // namespace

void RegisterHostModule() { engine::Interpreter::RegisterModule("host", OpenHost); }

}  // namespace launch
