/*
 * Collects the manifest's rows into one entry per distinct text and answers whether a
 * combination's requirements are among them. The constructor fills the entries and two indexes, by
 * text and by row type. Check() looks up each requirement, and the Answer reports the result.
 */
#include "roster/Registry.h"

#include <algorithm>
#include <map>

#include "roster/Manifest.h"

namespace roster {

Registry::Registry() {
  std::map<std::string, Entry> byText;
  Manifest::ForEachRow([&]<class R>(const char* holder) {
    Combination combination{R::kWord, KindsOf(typename R::Kinds{})};
    std::string text = combination.Text();
    auto it = byText.find(text);
    // The first row with a given text makes the entry; later ones only add their holder, so byRow_
    // holds just the first row's type.
    if (it == byText.end())
      it = byText.emplace(text, Entry{std::move(combination), text, {}, typeid(R),
                                      reinterpret_cast<void (*)()>(&R::Run)})
               .first;
    // Comparing with the last holder is enough, because ForEachRow finishes one holder before
    // starting the next.
    if (it->second.holders.empty() || it->second.holders.back() != holder) it->second.holders.push_back(holder);
  });
  // The map's order sorts entries_ by text. Both indexes store positions in it, so reordering
  // entries_ would break them.
  for (auto& [text, entry] : byText) {
    byText_.emplace(text, entries_.size());
    byRow_.emplace(entry.row, entries_.size());
    entries_.push_back(std::move(entry));
  }
}

const Registry& Registry::Get() {
  static const Registry registry;
  return registry;
}

const Entry* Registry::Find(std::string_view canonicalText) const {
  auto it = byText_.find(canonicalText);
  return it == byText_.end() ? nullptr : &entries_[it->second];
}

const Entry* Registry::Find(const Combination& combination) const { return Find(combination.Canonical().Text()); }

const Entry* Registry::FindRow(std::type_index row) const {
  auto it = byRow_.find(row);
  return it == byRow_.end() ? nullptr : &entries_[it->second];
}

bool Registry::Answer::Provided() const {
  // An empty list counts as provided.
  return std::all_of(entries.begin(), entries.end(), [](const Entry* e) { return e != nullptr; });
}

std::string Registry::Answer::Reason() const {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i]) return "no compiled form of " + requirements[i].Text() + " in the manifest";
  return {};
}

Registry::Answer Registry::Check(const Combination& combination) const {
  Answer answer;
  answer.requirements = combination.Requirements();
  // A miss is stored as null, keeping entries[i] paired with requirements[i] for Reason().
  for (const Combination& requirement : answer.requirements) answer.entries.push_back(Find(requirement.Text()));
  return answer;
}

Registry::Answer Registry::Check(std::string_view text) const { return Check(Combination::Parse(text)); }

}  // namespace roster
