/*
 * Resolves a server mode to one entry of gameSvrs and returns a copy of one URL field from it. The
 * getters share FindGameSvr for the match and the throw, so they differ only in the field they
 * read. Nothing is cached: each call scans the list again.
 */
#include "config/LocalConfig.h"

#include "engine/base/errors.h"

namespace Meta {

// The result refers into gameSvrs and holds only while that list is unchanged, so the getters copy
// the field out at once.
const LocalConfig::LocalConfigGameSvr& LocalConfig::FindGameSvr(const std::optional<std::string>& serverMode) const {
  if (gameSvrs)
    for (const auto& svr : *gameSvrs)
      if (svr.serverMode == serverMode) return svr;
  // The quotes keep an empty mode, shown as "", apart from an absent one.
  std::string mode = serverMode ? "server mode \"" + *serverMode + "\"" : std::string("an absent server mode");
  throw engine::LookupError("no game server for " + mode + (gameSvrs ? "" : " (no game server list)"));
}

std::optional<std::string> LocalConfig::GetServerBaseURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).baseUrl;
}

std::optional<std::string> LocalConfig::GetGameLogBaseURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).logUrl;
}

std::optional<std::string> LocalConfig::GetDataCliURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).gdCliUrl;
}

std::optional<std::string> LocalConfig::GetDataTxtURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).gdTxtUrl;
}

std::optional<std::string> LocalConfig::GetDataABURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).gdAbUrl;
}

std::optional<std::string> LocalConfig::GetDataABVersionURLFor(const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).gdAbVersionUrl;
}

std::optional<std::string> LocalConfig::GetDataVersionMappingURLFor(
    const std::optional<std::string>& serverMode) const {
  return FindGameSvr(serverMode).gdVersionMappingUrl;
}

}  // namespace Meta
