/*
 * Checks how EngineEvent calls its listeners: in the order of adding, with the arguments of
 * Invoke. AddListener returns an id, which RemoveListener takes once. The harder tests change the
 * list while an invoke runs, nest invokes and let a listener throw; the event must stay consistent
 * and usable after that.
 */
#include "engine/event/EngineEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using engine::EngineEvent;

TEST(EngineEvent, CallsListenersInOrderOfAddingWithEveryArgument) {
  EngineEvent<std::int32_t, std::string, float> event;
  std::vector<std::string> calls;
  event.AddListener([&](std::int32_t n, std::string s, float f) {
    calls.push_back("a" + std::to_string(n) + s + std::to_string(static_cast<int>(f)));
  });
  const auto b = event.AddListener([&](std::int32_t, std::string, float) { calls.push_back("b"); });
  event.AddListener([&](std::int32_t, std::string, float) { calls.push_back("c"); });
  event.Invoke(1, "x", 2.0f);
  EXPECT_TRUE(event.RemoveListener(b));
  EXPECT_FALSE(event.RemoveListener(b));
  event.Invoke(3, "y", 4.0f);
  // The second invoke skips b and keeps the order of the rest.
  EXPECT_EQ(calls, (std::vector<std::string>{"a1x2", "b", "c", "a3y4", "c"}));
  event.RemoveAllListeners();
  event.Invoke(5, "z", 6.0f);
  EXPECT_EQ(calls.size(), 5u);
  EXPECT_EQ(event.ListenerCount(), 0);
}

// Listener a, b, c, d; during one invoke, the listener named by `during`
// removes (or adds) the one named by `target`.
TEST(EngineEvent, ChangesDuringAnInvokeAreSafe) {
  // The strings first and second are the letters of the listeners called by two invokes in a row;
  // the change happens in the first one.
  struct Case {
    const char* name;
    char during;
    char target;  // '+': add a new listener e; '*': remove all
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"a listener removes itself", 'b', 'b', "abcd", "acd"},
      {"a later listener is not called", 'b', 'c', "abd", "abd"},
      {"an earlier listener is gone next time", 'c', 'a', "abcd", "bcd"},
      {"the last listener removes the first", 'd', 'a', "abcd", "bcd"},
      {"an added listener waits for the next invoke", 'b', '+', "abcd", "abcde"},
      {"removing all stops the invoke", 'b', '*', "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineEvent<std::int32_t> event;
    std::string calls;
    EngineEvent<std::int32_t>::ListenerId ids[4] = {};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
      const char self = static_cast<char>('a' + i);
      // self is copied because it ends with this loop pass; the captured references all outlive
      // both invokes. ids is read only during an invoke, when its four slots are filled.
      ids[i] = event.AddListener([&, self](std::int32_t) {
        calls += self;
        // Makes the change once. Otherwise b would try to remove c again in the second invoke, and
        // RemoveListener would return false.
        if (self != c.during || changed) return;
        changed = true;
        if (c.target == '+') {
          event.AddListener([&](std::int32_t) { calls += 'e'; });
        } else if (c.target == '*') {
          event.RemoveAllListeners();
        } else {
          // Letters map to slots: 'c' - 'a' is 2, the third id.
          EXPECT_TRUE(event.RemoveListener(ids[c.target - 'a']));
        }
      });
    }
    event.Invoke(0);
    EXPECT_EQ(calls, c.first);
    calls.clear();
    event.Invoke(0);
    EXPECT_EQ(calls, c.second);
  }
}

TEST(EngineEvent, NestedInvokeAndAFailingListener) {
  EngineEvent<std::int32_t> event;
  std::vector<std::int32_t> seen;
  event.AddListener([&](std::int32_t n) {
    seen.push_back(n);
    if (n > 0) event.Invoke(n - 1);
  });
  const auto failing = event.AddListener([&](std::int32_t n) {
    if (n == 1) throw std::runtime_error("listener fault");
  });
  // Invoke(2) nests down to 0, giving 2, 1, 0. Back in the invoke of 1 the second listener throws,
  // and the exception leaves through the first listener and the outer invoke, so the second
  // listener is never called with 2.
  EXPECT_THROW(event.Invoke(2), std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 1, 0}));
  // The event stays usable: a removal now takes effect at once.
  EXPECT_TRUE(event.RemoveListener(failing));
  EXPECT_EQ(event.ListenerCount(), 1);
  seen.clear();
  event.Invoke(1);
  // The same value 1 that failed before now passes, since the failing listener is gone.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 0}));
}
