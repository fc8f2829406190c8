// The process-wide identity of the running build: version numbers and texts,
// build number and type, platform names, and the values passed on to the game
// code. Filled by LoadBuildInfo from "buildinfo.json" in the streaming-assets
// folder, re-targeted by ReloadBuildInfo. Class-wide state that starts at
// zero/false/absent; main thread only, no locks.
//
// A missing "buildinfo.json", or one without an "android" object, leaves the
// build number 0 (which BuildNo reports with its warning) and the build type
// absent; nothing is logged at load time and nothing is raised. A document
// that the JSON reader rejects throws FormatError from LoadBuildInfo
// ("StreamingAssets buildinfo.json: <reason>") and leaves every field as it
// was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "identity/BuildInfo.h"

class Build {
 public:
  Build() = delete;

  static constexpr std::string_view BuildType_Release = "release";
  static constexpr std::string_view BuildType_Dev = "dev";
  static constexpr std::string_view BuildType_Cehua = "cehua";
  static constexpr std::string_view BuildType_Qa = "qa";
  static constexpr std::string_view BuildType_HW = "duzidu";

  // Absent before the first LoadBuildInfo.
  static std::optional<std::string> CurVersion();
  // Each runs the lazy parse of the application's version text first; throws
  // FormatError or OverflowError while that text does not parse.
  static std::int32_t VerMJ();
  static std::int32_t VerMN1();
  static std::int32_t VerMN2();
  // Warns "Accessing buildNo before set" while it is 0.
  static std::int32_t BuildNo();
  static std::string BuildNoForEditor();
  // Logs "Accessing buildType before set" at error level while absent or empty.
  static std::optional<std::string> BuildType();
  static bool JumpSDK();
  static std::string VersionNumberOnly();
  static std::string Version();
  static std::string FullVer();
  static std::string NativeFullVer();
  // The record the document produced (shared, not copied); null when absent.
  static std::shared_ptr<Meta::BuildInfo::ThirdPartyInfo> ThirdParty();
  static std::string PlayerPlatform();
  static std::string InAppPlatform();
  static bool IsInAppPlatformFake();
  static bool IsInAppPlatformZQFake();
  static bool IsInAppPlatformEngineFake();
  static std::string InAppPlatformForGameLog();
  static bool IsTestBuild();

  // Reads "buildinfo.json" through the streaming-assets reader, which must be
  // initialised. Throws FormatError for a document the reader rejects and
  // IOError for one that exists but cannot be read.
  static void LoadBuildInfo();
  // Adopts a mapped version and build number. Both are stored before the
  // version is parsed; a bad version throws FormatError or OverflowError.
  static void ReloadBuildInfo(const std::string& version, std::int32_t buildNo);

  // Back to the process-start state. Tests only.
  static void ResetForTests();

 private:
  static std::int32_t NativeBuildNo();
  static void ParseVersion();
  static void SetBuildNo(const Meta::BuildInfo& buildInfo);
  // Splits and parses into the three numbers; errorPrefix leads the message
  // of a wrong part count.
  static void ParseInto(const std::string& version, std::string_view errorPrefix);

  static inline std::optional<std::string> _curVersion;
  static inline std::int32_t _nativeBuildNo = 0;
  static inline bool _versionParsed = false;
  static inline std::int32_t _verMJ = 0;
  static inline std::int32_t _verMN1 = 0;
  static inline std::int32_t _verMN2 = 0;
  static inline std::int32_t _buildNo = 0;
  static inline std::optional<std::string> _buildType;
  static inline bool _jumpSDK = false;
  static inline std::shared_ptr<Meta::BuildInfo::ThirdPartyInfo> _thirdParty;
};
