// The manifest at run time: one entry per canonical combination that the
// host carries in compiled form, keyed by its text ("order-by<object,
// float64>"), each with the row type and a pointer to its compiled form.
// Built once, on first use, by walking the holders' rows (roster/Manifest.h),
// so it lists exactly what the holders name; immutable afterwards, so any
// thread may read it. Entries live as long as the process.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "roster/Combination.h"

namespace roster {

struct Entry {
  Combination combination;           // canonical
  std::string text;                  // combination.Text()
  std::vector<std::string> holders;  // the holders that name it, in declaration order
  std::type_index row;               // the row type, for bindings that walk the rows too
  void (*form)();                    // the row's compiled form, type-erased
};

class Registry {
 public:
  static const Registry& Get();

  // Every entry, sorted by text.
  const std::vector<Entry>& Entries() const { return entries_; }

  // The entry of a canonical text, or null.
  const Entry* Find(std::string_view canonicalText) const;
  // The entry serving a combination (the sharing rule applied), or null.
  const Entry* Find(const Combination& combination) const;
  // The entry of a row type, or null.
  const Entry* FindRow(std::type_index row) const;

  // What a use of a combination needs and which of it is provided.
  struct Answer {
    std::vector<Combination> requirements;  // canonical; the combination itself first
    std::vector<const Entry*> entries;      // one per requirement; null where not provided

    bool Provided() const;
    std::string Canonical() const { return requirements.front().Text(); }
    // Why it is not provided: "no compiled form of X" for the first missing one.
    std::string Reason() const;
  };
  // Parses text and answers it; engine::FormatError when it does not parse.
  Answer Check(std::string_view text) const;
  Answer Check(const Combination& combination) const;

 private:
  Registry();

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> byText_;
  std::unordered_map<std::type_index, std::size_t> byRow_;
};

}  // namespace roster
