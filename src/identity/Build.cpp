/*
 * Holds the build's version, number and type, and answers questions about them. LoadBuildInfo
 * fills the fields from the packaged JSON and the application version, and ReloadBuildInfo later
 * replaces the current version and build number. The three version numbers are parsed on first
 * read unless a reload has already supplied them. The native values stay apart from the reloaded
 * ones.
 */
#include "identity/Build.h"

#include <vector>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace {

constexpr const char* kBuildInfoFile = "buildinfo.json";
// The engine store's own test platform; never equal to the in-app platform.
constexpr std::string_view kEngineStoreTestPlatform = "fakestore";

// An unset type matches no word.
bool IsBuildType(const std::optional<std::string>& buildType, std::string_view word) {
  return buildType && *buildType == word;
}

}  // namespace

std::optional<std::string> Build::CurVersion() { return _curVersion; }

std::int32_t Build::NativeBuildNo() { return _nativeBuildNo; }

// The first read parses the application version and throws FormatError if it does not have three
// parts; later reads use the stored number.
std::int32_t Build::VerMJ() {
  ParseVersion();
  return _verMJ;
}

std::int32_t Build::VerMN1() {
  ParseVersion();
  return _verMN1;
}

std::int32_t Build::VerMN2() {
  ParseVersion();
  return _verMN2;
}

// 0 doubles as the unset mark, so a build whose number really is 0 also logs the warning. The
// value is returned either way.
std::int32_t Build::BuildNo() {
  if (_buildNo == 0) engine::Log::Warning("Accessing buildNo before set");
  return _buildNo;
}

std::string Build::BuildNoForEditor() { return "0"; }

// The error is only logged; callers still receive the unset or empty value and have to handle it.
std::optional<std::string> Build::BuildType() {
  if (!_buildType || _buildType->empty()) engine::Log::Error("Accessing buildType before set");
  return _buildType;
}

bool Build::JumpSDK() { return _jumpSDK; }

std::string Build::VersionNumberOnly() {
  // Arguments are read left to right, as the text lists them.
  auto mj = VerMJ();
  auto mn1 = VerMN1();
  auto mn2 = VerMN2();
  return engine::text::Format("{0}.{1}.{2}", mj, mn1, mn2);
}

std::string Build::Version() {
  auto mj = VerMJ();
  auto mn1 = VerMN1();
  auto mn2 = VerMN2();
  return engine::text::Format("v{0}.{1}.{2}", mj, mn1, mn2);
}

std::string Build::FullVer() {
  auto mj = VerMJ();
  auto mn1 = VerMN1();
  auto mn2 = VerMN2();
  auto buildNo = BuildNo();
  return engine::text::Format("v{0}.{1}.{2}r{3}", mj, mn1, mn2, buildNo);
}

// Ignores reloads: if application version 1.2.3 with build 45 is reloaded as 1.2.4 and 50, FullVer
// gives v1.2.4r50 while this stays v1.2.3r45.
std::string Build::NativeFullVer() {
  return engine::text::Format("v{0}r{1}", engine::Application::version(), NativeBuildNo());
}

std::shared_ptr<Meta::BuildInfo::ThirdPartyInfo> Build::ThirdParty() { return _thirdParty; }

std::string Build::PlayerPlatform() { return "android"; }

std::string Build::InAppPlatform() { return "google"; }

// Both checks compare against the fixed "google" of InAppPlatform, so the result is false.
bool Build::IsInAppPlatformFake() { return IsInAppPlatformZQFake() || IsInAppPlatformEngineFake(); }

bool Build::IsInAppPlatformZQFake() { return InAppPlatform() == "zqfake"; }

bool Build::IsInAppPlatformEngineFake() { return InAppPlatform() == kEngineStoreTestPlatform; }

std::string Build::InAppPlatformForGameLog() { return "GOOGLE_PLAY"; }

bool Build::IsTestBuild() {
  // Each comparison reads through the guard, so an unset type logs each time.
  if (IsBuildType(BuildType(), BuildType_Dev)) return true;
  if (IsBuildType(BuildType(), BuildType_Cehua)) return true;
  if (IsBuildType(BuildType(), BuildType_Qa)) return true;
  return false;
}

// Without the file, the defaults of Meta::BuildInfo are applied and no error is raised.
void Build::LoadBuildInfo() {
  Meta::BuildInfo buildInfo;
  // Read and apply before touching any field: a rejected document changes nothing.
  if (engine::StreamingAssets::FileExists(kBuildInfoFile)) {
    try {
      engine::json::FromJsonOverwrite(engine::StreamingAssets::ReadAllText(kBuildInfoFile), buildInfo);
    } catch (const engine::FormatError& e) {
      // Rethrown with the same type, so callers can still catch FormatError, now with the file
      // named.
      throw engine::FormatError(std::string("StreamingAssets ") + kBuildInfoFile + ": " + e.what());
    }
  }
  SetBuildNo(buildInfo);
  _buildType = buildInfo.buildType;
  _jumpSDK = buildInfo.jumpSDK;
  _thirdParty = buildInfo.thirdParty;
  _curVersion = engine::Application::version();
}

// _nativeBuildNo is left alone. A successful parse also sets _versionParsed, which keeps later
// reads from going back to the application version.
void Build::ReloadBuildInfo(const std::string& version, std::int32_t buildNo) {
  _curVersion = version;
  _buildNo = buildNo;
  ParseInto(version, "[ReloadBuildInfo] invalid version number: ");
  engine::Log::Info(engine::text::Format("[ReloadBuildInfo] CurVersion = {0} | CurBuildNo = {1}", _curVersion, _buildNo));
}

void Build::ParseVersion() {
  if (_versionParsed) return;
  ParseInto(engine::Application::version(), "invalid version number: ");
}

// "1.2.3" gives 1, 2 and 3; "1.2" has two parts and throws before any number is stored.
void Build::ParseInto(const std::string& version, std::string_view errorPrefix) {
  std::vector<std::string> parts = engine::text::Split(version, '.');
  if (parts.size() != 3) throw engine::FormatError(std::string(errorPrefix) + version);
  // Each number is stored as soon as it parses; a later failure keeps it.
  _verMJ = engine::text::ParseInt32(parts[0]);
  _verMN1 = engine::text::ParseInt32(parts[1]);
  _verMN2 = engine::text::ParseInt32(parts[2]);
  // Set last, so that a first parse that fails is tried again on the next read.
  _versionParsed = true;
}

// Both numbers start equal; only a reload makes them differ.
void Build::SetBuildNo(const Meta::BuildInfo& buildInfo) {
  // No document or no "android" object: 0, the value BuildNo reports as unset.
  std::int32_t buildNo = buildInfo.android ? buildInfo.android->buildNo : 0;
  _buildNo = buildNo;
  _nativeBuildNo = buildNo;
}

void Build::ResetForTests() {
  _curVersion.reset();
  _nativeBuildNo = 0;
  // Clearing the flag makes the next version read parse the application version afresh.
  _versionParsed = false;
  _verMJ = 0;
  _verMN1 = 0;
  _verMN2 = 0;
  _buildNo = 0;
  _buildType.reset();
  _jumpSDK = false;
  _thirdParty.reset();
}
