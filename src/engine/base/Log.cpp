/*
 * Passes each log text to the attached sinks, synchronously and in the order they were added; with
 * none attached the text is dropped. CapturingLogSink is such a sink: it attaches itself on
 * construction, stores a copy of each entry and answers queries on them until its destructor
 * detaches it.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

struct SinkSlot {
  int id;
  Log::Sink sink;
};

std::vector<SinkSlot>& Sinks() {
  static std::vector<SinkSlot> sinks;
  return sinks;
}

int nextSinkId = 1;

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the enumerators.
  return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  // A sink may attach or detach sinks while it runs; iterate over a snapshot.
  auto snapshot = Sinks();
  // A sink detached during this loop is still called for the current text, since the snapshot
  // holds its own copy.
  for (auto& slot : snapshot) slot.sink(level, text);
}

int Log::AddSink(Sink sink) {
  int id = nextSinkId++;
  Sinks().push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  auto& sinks = Sinks();
  // An unknown or already removed id changes nothing.
  std::erase_if(sinks, [id](const SinkSlot& s) { return s.id == id; });
}

// The sink captures this, so the object must stay at its address while attached.
CapturingLogSink::CapturingLogSink()
    : id_(Log::AddSink([this](LogLevel level, std::string_view text) {
        entries_.push_back({level, std::string(text)});
      })) {}

CapturingLogSink::~CapturingLogSink() { Log::RemoveSink(id_); }

std::vector<std::string> CapturingLogSink::Lines(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == level) out.push_back(e.text);
  return out;
}

std::vector<std::string> CapturingLogSink::Texts() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.text);
  return out;
}

bool CapturingLogSink::Contains(LogLevel level, std::string_view text) const {
  return Count(level, text) > 0;
}

// Compares whole texts: "disk" does not count an entry "disk full".
std::size_t CapturingLogSink::Count(LogLevel level, std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text == text;
  }));
}

}  // namespace engine
