#include "content/AssetBundleMap.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/FileSystem.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace Utilities {

namespace {

constexpr std::string_view kTablePath = "/Resources/Editor/abMap.csv";
constexpr std::string_view kNotFound = " AssetBundle은 존재하지 않습니다.";
constexpr std::string_view kDuplicate = "{0}가 {1}개 존재합니다.";
constexpr std::string_view kNameNotLower = "애셋번들명은 소문자로 이루어져야합니다 : ";
constexpr std::string_view kDependencyNotLower = "의 dependency한 애셋번들명은 소문자로 이루어져야합니다 : ";
constexpr std::string_view kSorted = "## Sort ABMap Complete!!";

using Data = AssetBundleMap::AssetBundleData;
using List = std::vector<std::shared_ptr<Data>>;

bool NameIs(const Data& entry, std::string_view name) { return entry.name && *entry.name == name; }

std::string_view NameOf(const Data& entry) { return entry.name ? std::string_view(*entry.name) : std::string_view(); }

// First entry named `name`. Scans like GetData for the first few lookups of a
// closure, then builds an index of first occurrences, so a large closure does
// not rescan the whole list per name.
class Finder {
 public:
  explicit Finder(const List& list) : list_(list) {}

  Data* Find(std::string_view name) {
    if (++lookups_ <= kScansBeforeIndex) {
      for (const auto& entry : list_)
        if (entry && NameIs(*entry, name)) return entry.get();
      return nullptr;
    }
    if (!indexed_) {
      index_.reserve(list_.size());
      for (const auto& entry : list_)
        if (entry && entry->name) index_.emplace(*entry->name, entry.get());
      indexed_ = true;
    }
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  static constexpr int kScansBeforeIndex = 4;
  const List& list_;
  int lookups_ = 0;
  bool indexed_ = false;
  std::unordered_map<std::string_view, Data*> index_;
};

// Whether s stays the same after lower-casing and trimming.
bool IsLowerTrimmed(const std::string& s) {
  // Plain ASCII answers without ICU: in every culture lower-casing changes
  // only A-Z there, and the only white space is \t..\r and the space.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    if (std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return false;
    return s.empty() || (!space(s.front()) && !space(s.back()));
  }
  return engine::text::Trim(engine::text::ToLower(s)) == s;
}

// Valid UTF-8 as it stands; each ill-formed sequence (the longest prefix of
// a valid one, else one byte) replaced by U+FFFD, as a text reader decodes.
std::string ReplaceInvalidUtf8(std::string bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  UChar32 c = 0;
  while (i < length) {  // the common case: nothing to replace, no copy
    U8_NEXT(data, i, length, c);
    if (c < 0) break;
  }
  if (c >= 0) return bytes;
  std::string out;
  out.reserve(bytes.size() + 16);
  for (i = 0; i < length;) {
    std::int64_t start = i;
    U8_NEXT(data, i, length, c);
    if (c < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
  }
  return out;
}

// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 and
// UTF-32 ones are decoded; invalid sequences become U+FFFD either way.
std::string DecodeText(std::string bytes) {
  auto starts = [&](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) return ReplaceInvalidUtf8(bytes.substr(3));
  const char* codepage = nullptr;
  std::size_t markSize = 0;
  if (starts(std::string_view("\xFF\xFE\0\0", 4))) {
    codepage = "UTF-32LE", markSize = 4;
  } else if (starts(std::string_view("\0\0\xFE\xFF", 4))) {
    codepage = "UTF-32BE", markSize = 4;
  } else if (starts("\xFF\xFE")) {
    codepage = "UTF-16LE", markSize = 2;
  } else if (starts("\xFE\xFF")) {
    codepage = "UTF-16BE", markSize = 2;
  } else {
    return ReplaceInvalidUtf8(std::move(bytes));
  }
  icu::UnicodeString text(bytes.data() + markSize, static_cast<int32_t>(bytes.size() - markSize), codepage);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

AssetBundleMap::AssetBundleData::AssetBundleData(std::optional<std::string> name, bool builtIn,
                                                 std::optional<std::string> path)
    : name(std::move(name)), builtIn(builtIn), path(std::move(path)) {}

void AssetBundleMap::AssetBundleData::AddDependendcy(const std::string& abName) {
  if (!dependency) dependency = std::make_shared<std::vector<std::string>>();
  if (std::find(dependency->begin(), dependency->end(), abName) == dependency->end())
    dependency->push_back(abName);
}

AssetBundleMap::AssetBundleData* AssetBundleMap::GetData(const std::optional<std::string>& abName) const {
  for (const auto& entry : assetBundleData)
    if (entry && entry->name == abName) return entry.get();
  return nullptr;
}

std::optional<std::string> AssetBundleMap::GetPath(const std::optional<std::string>& abName) const {
  const Data* entry = GetData(abName);
  return entry ? entry->path : std::nullopt;
}

std::shared_ptr<std::vector<std::string>> AssetBundleMap::GetDependency(
    const std::optional<std::string>& abName) const {
  const Data* entry = GetData(abName);
  return entry ? entry->dependency : nullptr;
}

// Each nested step excludes the caller's list plus every name found so far
// on the way down, and all it finds flows back into its caller's result. So
// one set of "caller's list + everything emitted" and one output list give
// the same names in the same order as a fresh list per level, and an
// explicit stack keeps long chains off the call stack.
std::vector<std::string> AssetBundleMap::GetDependencyAll(
    const std::optional<std::string>& _abName,
    const std::shared_ptr<const std::vector<std::string>>& dependency) const {
  std::vector<std::string> result;
  std::unordered_set<std::string_view> excluded;  // views into records and the caller's list
  if (dependency) excluded.insert(dependency->begin(), dependency->end());
  Finder finder(assetBundleData);

  struct Range {
    std::size_t next, end;
  };
  std::vector<Range> stack;
  std::vector<const std::string*> direct;

  // Appends the entry's direct dependencies that are not excluded; returns
  // the range they take in result.
  auto expand = [&](const Data* entry, std::string_view name) -> Range {
    std::size_t start = result.size();
    if (!entry) {
      engine::Log::Error(std::string(name) + std::string(kNotFound));
      return {start, start};
    }
    if (!entry->dependency || entry->dependency->empty()) return {start, start};
    // Filter against the set as it stands before this level adds anything,
    // so a name listed twice is kept twice.
    direct.clear();
    for (const auto& d : *entry->dependency)
      if (!excluded.contains(d)) direct.push_back(&d);
    for (const std::string* d : direct) {
      result.push_back(*d);
      excluded.insert(*d);
    }
    return {start, result.size()};
  };

  const Data* top = _abName ? finder.Find(*_abName) : GetData(_abName);
  stack.push_back(expand(top, _abName ? std::string_view(*_abName) : std::string_view()));
  while (!stack.empty()) {
    Range& r = stack.back();
    if (r.next == r.end) {
      stack.pop_back();
      continue;
    }
    std::size_t i = r.next++;
    const Data* entry = finder.Find(result[i]);
    Range child = expand(entry, result[i]);
    if (child.next != child.end) stack.push_back(child);
  }
  return result;
}

void AssetBundleMap::SetABHash(const std::optional<std::string>& abName, const std::optional<std::string>& hash) {
  if (Data* entry = GetData(abName)) entry->hash = hash;
}

bool AssetBundleMap::ABExists(const std::optional<std::string>& abName, const std::optional<std::string>& hash) const {
  if (!abName || !hash) return false;
  const Data* entry = GetData(abName);
  return entry && entry->hash == hash;
}

void AssetBundleMap::Refresh() {
  if (assetBundleData.empty()) return;
  for (std::size_t i = 0; i < assetBundleData.size(); ++i)
    if (!assetBundleData[i])
      throw engine::NullReferenceError("AssetBundleMap holds an absent entry at index " + std::to_string(i));

  // Groups in order of first occurrence; absent names form one group.
  struct Group {
    const std::optional<std::string>* name;
    std::size_t count;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string_view, std::size_t> groupOf;
  std::optional<std::size_t> absentGroup;
  for (const auto& entry : assetBundleData) {
    std::size_t* slot = nullptr;
    if (entry->name) {
      auto [it, added] = groupOf.try_emplace(*entry->name, groups.size());
      if (added) groups.push_back({&entry->name, 0});
      slot = &it->second;
    } else {
      if (!absentGroup) {
        absentGroup = groups.size();
        groups.push_back({&entry->name, 0});
      }
      slot = &*absentGroup;
    }
    ++groups[*slot].count;
  }
  std::string message;
  for (const auto& g : groups)
    if (g.count > 1) {
      message += '\n';
      message += engine::text::Format(kDuplicate, *g.name, g.count);
    }
  if (!message.empty()) throw engine::Error(message);

  std::sort(assetBundleData.begin(), assetBundleData.end(), [](const auto& a, const auto& b) {
    if (a->builtIn != b->builtIn) return a->builtIn;
    return engine::text::Compare(NameOf(*a), NameOf(*b)) < 0;
  });
  engine::Log::Info(kSorted);
}

void AssetBundleMap::LoadABMap() {
  std::string text = DecodeText(engine::fs::ReadFile(engine::Application::dataPath() + std::string(kTablePath)));
  std::vector<std::string> lines = engine::text::Split(text, '\n');

  assetBundleData.clear();
  for (std::size_t lineNo = 0; lineNo < lines.size(); ++lineNo) {
    const std::string& line = lines[lineNo];
    if (line.empty()) continue;
    std::vector<std::string> columns = engine::text::Split(line, ',');
    const std::string& name = columns[0];
    if (!IsLowerTrimmed(name)) throw engine::FormatError(std::string(kNameNotLower) + name);
    if (columns.size() < 4)
      throw engine::IndexError("abMap.csv line " + std::to_string(lineNo + 1) + " has " +
                               std::to_string(columns.size()) + " column(s), 4 needed");
    auto record = std::make_shared<Data>(name, columns[2] == "TRUE", engine::text::Trim(columns[3]));
    for (const std::string& item : engine::text::Split(columns[1], '/')) {
      if (item.empty()) continue;
      if (!IsLowerTrimmed(item)) throw engine::FormatError(name + std::string(kDependencyNotLower) + item);
      record->AddDependendcy(item);
    }
    assetBundleData.push_back(std::move(record));
  }
  Refresh();
}

}  // namespace Utilities
