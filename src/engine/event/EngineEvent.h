// EngineEvent<Args...>: the engine's typed event with one to three arguments.
//
// Listeners are called in the order they were added. AddListener hands back
// an id that RemoveListener takes. During an Invoke, a listener removed (by
// any listener, itself included) is not called after its removal, and a
// listener added is first called by the next Invoke; an Invoke from inside a
// listener runs fully (nested). An exception from a listener ends the Invoke
// and propagates; the event stays usable. The event owns the listener
// callables. Main thread only: not synchronised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class EngineEvent {
  static_assert(sizeof...(Args) >= 1 && sizeof...(Args) <= 3, "an engine event carries one to three arguments");

 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  EngineEvent() = default;
  EngineEvent(const EngineEvent&) = delete;
  EngineEvent& operator=(const EngineEvent&) = delete;

  // An empty callable is not added (id 0, which no listener has).
  ListenerId AddListener(Listener listener) {
    if (!listener) return 0;
    entries_.push_back(Entry{++lastId_, std::make_shared<Listener>(std::move(listener))});
    return lastId_;
  }
  // Whether a listener with this id was present.
  bool RemoveListener(ListenerId id) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id == id && entries_[i].call) {
        Drop(i);
        return true;
      }
    }
    return false;
  }
  void RemoveAllListeners() {
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].call) Drop(i);
    }
  }
  std::int32_t ListenerCount() const noexcept {
    std::int32_t n = 0;
    for (const Entry& e : entries_) n += e.call ? 1 : 0;
    return n;
  }

  void Invoke(Args... args) {
    InvokeScope scope(*this);
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A copy keeps the callable alive should it remove itself.
      if (std::shared_ptr<Listener> call = entries_[i].call) (*call)(args...);
    }
  }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> call;  // null: removed during an Invoke
  };
  struct InvokeScope {
    explicit InvokeScope(EngineEvent& e) : event(e) { ++event.invoking_; }
    ~InvokeScope() {
      if (--event.invoking_ == 0 && event.removed_) {
        std::erase_if(event.entries_, [](const Entry& x) { return !x.call; });
        event.removed_ = false;
      }
    }
    EngineEvent& event;
  };

  // Entries keep their positions while an Invoke walks them.
  void Drop(std::size_t i) {
    if (invoking_ > 0) {
      entries_[i].call.reset();
      removed_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  std::vector<Entry> entries_;
  ListenerId lastId_ = 0;
  int invoking_ = 0;
  bool removed_ = false;
};

}  // namespace engine
