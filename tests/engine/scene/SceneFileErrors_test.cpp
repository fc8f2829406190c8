// A scene file's refusal is one log line: text of the document that lands in
// the error (an unknown key, a type name) has its control characters escaped.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/errors.h"
#include "engine/scene/SceneFile.h"

TEST(SceneFileErrors, DocumentTextInTheErrorStaysOnOneLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"objects": [], "a\nb": 1})", "a\\nb: unknown key"},
      {R"({"objects": [{"id": 1, "name": "n", "x\r\ty\u0001": 0}]})", "objects[0].x\\r\\ty\\u0001: unknown key"},
      {R"({"objects": [{"id": 1, "name": "n", "components": [{"type": "no\nsuch"}]}]})",
       "objects[0].components[0].type: unknown component type \"no\\nsuch\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      engine::SceneFile::Build(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const engine::FormatError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}
