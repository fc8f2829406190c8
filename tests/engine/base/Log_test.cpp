/*
 * Checks that a capturing sink records info, warning and error messages and can list one level
 * alone.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"

TEST(Log, CapturingSinkSeesEveryLevel) {
  engine::CapturingLogSink sink;
  engine::Log::Info("a");
  engine::Log::Warning("b");
  engine::Log::Error("c");
  ASSERT_EQ(sink.Entries().size(), 3u);
  EXPECT_EQ(sink.Lines(engine::LogLevel::Warning), std::vector<std::string>{"b"});
}
