// The `host` module that game code reaches through require("host"): the
// public surface the host offers the game assemblies.
//
//   host.Log.Info/Warning/Error(text)
//   host.Build.<member>()           every read-only value of Build, plus
//   host.Build.BuildType_<Name>     the build-type constants,
//   host.Build.LoadBuildInfo(), host.Build.ReloadBuildInfo(version, buildNo)
//   host.StartController.UnloadStartScene(), .UnloadAssetBundle(),
//   host.StartController.GetAssetBundleMap() -> map or nil
//       map:GetPath(name), map:GetDependency(name), map:GetDependencyAll(name [, exclusions]),
//       map:SetABHash(name, hash), map:ABExists(name, hash), map:Refresh(),
//       map:LoadABMap(), map:Count(), map:Names()
//   host.SceneController.DontDestroyOnLoadScene(objectName), .GetActiveScene() -> name or nil,
//   host.SceneController.ReStartGame()
//   host.ZlibUtil.Decompress(bytes) -> bytes
//   host.BuildVersion.FromJson(text) -> table of versions
//       t:GetVersionInfo(buildNo), t:GetReStart(buildNo, newHash [, curHash]), t:HashExists(buildNo, hash)
//   host.LocalConfig.FromJson(text [, overText...]) -> configuration
//       c:GetServerBaseURLFor(mode) ... c:GetDataVersionMappingURLFor(mode)
//   host.Roster                     the compiled generic forms (roster/lua/RosterModule.h)
//
// Failures of the host (a lookup without an entry, corrupt data) are raised
// as Lua errors carrying the host's message. Lists cross as Lua tables, so a
// list the game receives is a copy; changes go back through the operations.
#pragma once

namespace launch {

// Registers the module with the interpreter; safe to call more than once.
void RegisterHostModule();

}  // namespace launch
