// The player on a copy of the sample package that a broken or hostile
// publisher, or a bad disk, has changed: every case ends with one clear
// error line naming the file, package errors with exit 2, and nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// The file's text with `insert` put right after its first "{".
void InsertKey(const fs::path& p, const std::string& insert) {
  std::string text = Slurp(p);
  text.insert(text.find('{') + 1, insert);
  Spit(p, text);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

const std::string kOverflow =
    "number out of range: [json.exception.out_of_range.406] number overflow parsing '1e400'";
const std::string kStopped = "error: stopped after 30 frames (--max-frames)\n";

struct BrokenCase {
  const char* label;
  std::function<void(const fs::path& app, const fs::path& data)> damage;
  bool consent;  // press OK on the consent panel, so that the configuration is read
  int code;
  // stderr; "<app>" and "<data>" stand for the package's and the data folder's paths.
  std::string err;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

const BrokenCase kCases[] = {
    {"number out of range in app.json",
     [](const fs::path& app, const fs::path&) { InsertKey(app / "app.json", "\"big\": 1e400, "); }, false, 2,
     "error: cannot run the application package: <app>/app.json: " + kOverflow + "\n"},
    {"deep nesting in app.json",
     [](const fs::path& app, const fs::path&) {
       InsertKey(app / "app.json", "\"deep\": " + std::string(200000, '[') + std::string(200000, ']') + ", ");
     },
     false, 2, "error: cannot run the application package: <app>/app.json: JSON nested deeper than 512 levels at byte 520\n"},
    {"identifier leaving the data folder",
     [](const fs::path& app, const fs::path&) {
       std::string text = Slurp(app / "app.json");
       std::string from = "\"com.example.starthost\"";
       text.replace(text.find(from), from.size(), "\"../../x\"");
       Spit(app / "app.json", text);
     },
     false, 2,
     "error: cannot run the application package: <app>/app.json: \"identifier\" must be a reverse-domain name "
     "(letters, digits, \"-\" and \"_\" between single dots): \"../../x\"\n"},
    {"number out of range in buildinfo.json",
     [](const fs::path& app, const fs::path&) {
       InsertKey(app / "StreamingAssets" / "buildinfo.json", "\"big\": 1e400, ");
     },
     false, 3, "error: StreamingAssets buildinfo.json: " + kOverflow + "\n" + kStopped},
    {"syntax error in buildinfo.json",
     [](const fs::path& app, const fs::path&) { Spit(app / "StreamingAssets" / "buildinfo.json", "{\"a\": }"); }, false, 3,
     "error: StreamingAssets buildinfo.json: malformed JSON at byte 7: [json.exception.parse_error.101] parse error at "
     "line 1, column 7: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal\n" +
         kStopped},
    {"number out of range in a configuration layer",
     [](const fs::path& app, const fs::path&) {
       InsertKey(app / "StreamingAssets" / "config" / "default.json", "\"big\": 1e400, ");
     },
     true, 3, "error: StreamingAssets config/default.json: " + kOverflow + "\n" + kStopped},
    {"a FIFO at the preference file",
     [](const fs::path&, const fs::path& data) {
       fs::create_directories(data);
       ASSERT_EQ(::mkfifo((data / "prefs.json").c_str(), 0600), 0);
     },
     false, 3,
     "error: Preferences: the store file <data>/prefs.json is unusable (not a regular file); set aside as "
     "<data>/prefs.json.corrupt-1\n" + kStopped},
};

class BrokenPackage : public ::testing::TestWithParam<BrokenCase> {
 protected:
  void SetUp() override {
    fs::copy(std::string(STARTHOST_BUILD_DIR) + "/examples/app", App(), fs::copy_options::recursive);
  }
  fs::path App() const { return dir_ / "app"; }
  fs::path Data() const { return dir_ / "data"; }

  testsupport::TempDir tmp_{"starthost-broken"};
  const fs::path dir_ = tmp_.path();
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST_P(BrokenPackage, EndsWithOneClearLine) {
  const auto& c = GetParam();
  c.damage(App(), Data());
  // A time limit of our own, so that a hanging player fails the case.
  std::string cmd = "timeout 60 " + Quote(std::string(STARTHOST_BUILD_DIR) + "/starthost") + " --app " +
                    Quote(App().string()) + " --data " + Quote(Data().string()) +
                    " --max-frames 30 --fps 1000" + (c.consent ? " --press OK" : "") + " </dev/null >" + Quote((dir_ / "out").string()) + " 2>" +
                    Quote((dir_ / "err").string());
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.code);
  std::string expected = ReplaceAll(ReplaceAll(c.err, "<app>", App().string()), "<data>", Data().string());
  EXPECT_EQ(Slurp(dir_ / "err"), expected);
}

INSTANTIATE_TEST_SUITE_P(Damage, BrokenPackage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.label); });
