/*
 * Checks how a drag threshold grows with screen density, first as plain arithmetic over a value
 * table, then through a component loaded from a scene that writes the result into an EventSystem.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/ui/UI.h"
#include "launch/DragThresholdUtil.h"
#include "SceneFixture.h"

using engine::Engine;
using engine::SceneManager;

// The expected values follow max(t, t * dpi / 160 cut to an integer). 10 at 480 gives 30; 10 at
// 100 gives 6.25, cut to 6, so 10 stays.
struct ThresholdCase {
  std::int32_t t;
  float dpi;
  std::int32_t expected;
};

class DragThresholdTable : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(DragThresholdTable, ScalesByDensityAndNeverLowers) {
  const auto& c = GetParam();
  EXPECT_EQ(DragThresholdUtil::ScaledThreshold(c.t, c.dpi), c.expected) << c.t << " at " << c.dpi;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The last case pins the float32 arithmetic: 16777217 becomes 16777216 before doubling, giving
// 33554432, where exact integers would give 33554434.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragThresholdTable,
    ::testing::Values(ThresholdCase{10, 160.0f, 10}, ThresholdCase{10, 200.0f, 12},  // 12.5 truncated
                      ThresholdCase{10, 480.0f, 30}, ThresholdCase{10, 100.0f, 10},  // below the reference
                      ThresholdCase{10, 0.0f, 10}, ThresholdCase{0, 480.0f, 0},
                      ThresholdCase{-10, 200.0f, -10},       // -12.5 -> -12, the larger stays
                      ThresholdCase{10, kInf, 10},           // +inf -> lowest int32, so t stays
                      ThresholdCase{10, 1e30f, 10},          // beyond int32 -> lowest int32
                      ThresholdCase{kMax, 320.0f, kMax},     // overflow never lowers
                      ThresholdCase{16777217, 320.0f, 33554432}),  // float32: t rounds to 2^24 first
    [](const auto& info) { return "Case" + std::to_string(info.index); });

class DragThresholdComponent : public SceneFixture {};

// The Drag object's field refers to the EventSystem by its scene id, 1. The first Step covers both
// loading and start: 10 * 200 / 160 is 12.5, cut to 12. Had the second Step scaled again at 480,
// the 12 would have become 36.
TEST_F(DragThresholdComponent, RaisesTheEventSystemThresholdOnceWhenItStarts) {
  WriteScene("S", R"({"objects":[
    {"id":1,"name":"EventSystem","components":[{"type":"EventSystem","fields":{"dragThreshold":10}}]},
    {"id":2,"name":"Drag","components":[{"type":"DragThresholdUtil","fields":{"EventSystem":1}}]}]})");
  engine::Screen::SetDpi(200.0f);
  SceneManager::LoadSceneAsync("S");
  Engine::Step();
  auto* events = engine::FindComponents<engine::ui::EventSystem>().at(0);
  EXPECT_EQ(events->dragThreshold, 12);
  engine::Screen::SetDpi(480.0f);  // later density changes are not followed
  Engine::Step();
  EXPECT_EQ(events->dragThreshold, 12);
}

// Object 2 leaves its EventSystem field out. At 480 a scaled threshold would be 30, so the final
// 10 shows that the existing EventSystem was not touched.
TEST_F(DragThresholdComponent, WithoutAnEventSystemLogsAnErrorAndChangesNothing) {
  WriteScene("S", R"({"objects":[
    {"id":1,"name":"EventSystem","components":[{"type":"EventSystem","fields":{"dragThreshold":10}}]},
    {"id":2,"name":"Drag","components":[{"type":"DragThresholdUtil"}]}]})");
  engine::Screen::SetDpi(480.0f);
  engine::CapturingLogSink log;
  SceneManager::LoadSceneAsync("S");
  Engine::Step();
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"DragThresholdUtil: EventSystem is not set"});
  EXPECT_EQ(engine::FindComponents<engine::ui::EventSystem>().at(0)->dragThreshold, 10);
}
