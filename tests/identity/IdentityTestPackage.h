// A throw-away application package in a temporary folder: sets the
// application facts to it and initialises the streaming-assets reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/StreamingAssets.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

using testsupport::CaseName;

class IdentityTestPackage {
 public:
  explicit IdentityTestPackage(const std::string& version) {
    std::filesystem::create_directories(root_ / "StreamingAssets");
    std::filesystem::create_directories(root_ / "Resources");
    engine::AppFacts facts;
    facts.version = version;
    facts.identifier = "test.identity";
    facts.dataPath = root_.string();
    facts.streamingAssetsPath = (root_ / "StreamingAssets").string();
    facts.persistentDataPath = (root_ / "data").string();
    engine::Application::SetFacts(facts);
    engine::StreamingAssets::Initialize();
  }
  ~IdentityTestPackage() {
    engine::StreamingAssets::ResetForTests();
    engine::Application::SetFacts({});
  }
  IdentityTestPackage(const IdentityTestPackage&) = delete;
  IdentityTestPackage& operator=(const IdentityTestPackage&) = delete;

  // Writes a file relative to the package root.
  void Write(const std::string& relative, const std::string& text) const {
    auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void WriteBuildInfo(const std::string& text) const { Write("StreamingAssets/buildinfo.json", text); }
  void Remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

  // Changes only the application's version text.
  static void SetAppVersion(const std::string& version) {
    auto facts = engine::Application::Facts();
    facts.version = version;
    engine::Application::SetFacts(facts);
  }

  const std::filesystem::path& root() const { return root_; }

 private:
  testsupport::TempDir tmp_{"identity"};
  const std::filesystem::path root_ = tmp_.path();
};
