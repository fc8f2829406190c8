// A throw-away application package in a temporary folder: sets the
// application facts to it and initialises the streaming-assets reader.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Application.h"
#include "engine/StreamingAssets.h"

// A parameter's text as a stable test name: letters and digits kept, the
// rest written as '_' (gtest prints unnamed structs as raw bytes otherwise).
inline std::string CaseName(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out.push_back(std::isalnum(c) ? static_cast<char>(c) : '_');
  return out.empty() ? std::string("empty") : out;
}

class IdentityTestPackage {
 public:
  explicit IdentityTestPackage(const std::string& version) {
    std::string pattern = (std::filesystem::temp_directory_path() / "identity-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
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
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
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
  std::filesystem::path root_;
};
