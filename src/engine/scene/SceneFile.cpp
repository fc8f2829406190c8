/*
 * Turns scene text into a list of detached objects in three passes over the parsed JSON. The first
 * checks each entry and creates its object and components, the second turns parent ids into links,
 * and the third sets fields. This order is needed because a parent or a field may name an object
 * further down the file. An error leaves Build as an exception, and the unique_ptrs release what
 * was made so far.
 */
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/json.h"
#include "engine/scene/internal/ObjectTree.h"

namespace engine {
namespace {

using json::detail::Child;
using json::detail::Index;
using json::detail::Reject;
using json::detail::TypeName;

// j must already be known to be an object, since key() does not work on array or scalar iterators.
// An empty path stands for the top level, where the bare key is the place to report.
void OnlyKeys(const nlohmann::json& j, const std::string& path, std::initializer_list<std::string_view> keys) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (auto k : keys) known = known || it.key() == k;
    if (!known) Reject(path.empty() ? it.key() : Child(path, it.key()), "unknown key");
  }
}

// Maps file ids to positions in the list rather than to pointers, so an id can be entered just
// before its object is pushed. It refers to the caller's vector without owning it, and that vector
// must outlive it.
class IdTable final : public FieldContext {
 public:
  explicit IdTable(const std::vector<std::unique_ptr<GameObject>>& objects) : objects_(objects) {}
  std::unordered_map<std::int64_t, std::size_t> indexById;
  GameObject* ObjectById(std::int64_t id) const override {
    auto it = indexById.find(id);
    return it == indexById.end() ? nullptr : objects_[it->second].get();
  }
  Object* Map(Object* original) const override { return original; }

 private:
  const std::vector<std::unique_ptr<GameObject>>& objects_;
};

// The parent of each object (null for a root). The file is refused at the
// first object, in file order, whose parent id is unknown or whose link would
// close a loop with the links before it. Linear: a chain may hold every
// object of the file, so no chain is walked once per object.
std::vector<GameObject*> ResolveParents(const nlohmann::json& list, const IdTable& ids,
                                        const std::vector<std::unique_ptr<GameObject>>& objects) {
  constexpr std::size_t kRoot = static_cast<std::size_t>(-1);
  const std::size_t n = list.size();
  std::vector<std::size_t> parentOf(n, kRoot);
  std::size_t firstUnknown = n;
  for (std::size_t i = 0; i < n && firstUnknown == n; ++i) {
    auto parent = list[i].find("parent");
    if (parent == list[i].end() || parent->is_null()) continue;
    // Reading the id as an integer relies on Build having refused a parent that is neither null
    // nor an integer.
    auto it = ids.indexById.find(parent->get<std::int64_t>());
    if (it == ids.indexById.end())
      firstUnknown = i;  // the links after it never come into play
    else
      parentOf[i] = it->second;
  }
  // Each object has one parent, so each loop is met by exactly one walk up
  // from an object not reached before; the links made in file order close it
  // at its member that comes last in the file.
  std::size_t firstLoop = n;
  std::vector<std::size_t> reachedBy(n, 0);  // 1 + the start of the walk that reached it; 0: not yet
  for (std::size_t start = 0; start < n; ++start) {
    std::size_t at = start;
    // The walk stops at a root, at an object an earlier walk reached, or at one this walk has
    // already marked. Each object is marked once, so the walks together take at most n marking
    // steps.
    for (; at != kRoot && reachedBy[at] == 0; at = parentOf[at]) reachedBy[at] = start + 1;
    // Meeting this walk's own mark means a new loop; an earlier mark leads into a part already
    // examined.
    if (at == kRoot || reachedBy[at] != start + 1) continue;
    std::size_t last = at;
    // With parents 0 to 2, 1 to 0 and 2 to 1, the walk from 0 marks 0, 2 and 1 and returns to 0.
    // Going round once more gives last = 2, so the error names objects[2], whose link closes the
    // loop.
    for (std::size_t member = parentOf[at]; member != at; member = parentOf[member]) last = std::max(last, member);
    firstLoop = std::min(firstLoop, last);
  }
  // Links from firstUnknown on were not recorded, so a loop found above lies wholly before it and
  // is reported first. With neither fault both values equal n and neither branch is taken.
  if (firstUnknown < firstLoop)
    Reject(Child(Index("objects", firstUnknown), "parent"),
           "no object with id " + std::to_string(list[firstUnknown].at("parent").get<std::int64_t>()) + " in this scene");
  if (firstLoop < n) Reject(Child(Index("objects", firstLoop), "parent"), "the parent chain loops back to this object");
  std::vector<GameObject*> parents(n, nullptr);
  for (std::size_t i = 0; i < n; ++i)
    if (parentOf[i] != kRoot) parents[i] = objects[parentOf[i]].get();
  return parents;
}

}  // namespace

std::vector<std::unique_ptr<GameObject>> SceneFile::Build(std::string_view text) {
  nlohmann::json doc = json::Parse(text);
  if (!doc.is_object()) Reject("(top level)", "expected an object, got " + TypeName(doc));
  OnlyKeys(doc, "", {"objects"});
  auto objectsIt = doc.find("objects");
  if (objectsIt == doc.end()) Reject("objects", "missing");
  if (!objectsIt->is_array()) Reject("objects", "expected a list, got " + TypeName(*objectsIt));
  const auto& list = *objectsIt;

  std::vector<std::unique_ptr<GameObject>> objects;
  IdTable ids(objects);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& entry = list[i];
    std::string at = Index("objects", i);
    if (!entry.is_object()) Reject(at, "expected an object, got " + TypeName(entry));
    OnlyKeys(entry, at, {"id", "name", "active", "parent", "components"});
    auto id = entry.find("id");
    if (id == entry.end()) Reject(Child(at, "id"), "missing");
    if (!id->is_number_integer()) Reject(Child(at, "id"), "expected an integer, got " + TypeName(*id));
    auto idValue = id->get<std::int64_t>();
    if (ids.indexById.count(idValue)) Reject(Child(at, "id"), "duplicate id " + std::to_string(idValue));
    auto name = entry.find("name");
    if (name == entry.end()) Reject(Child(at, "name"), "missing");
    if (!name->is_string()) Reject(Child(at, "name"), "expected a string, got " + TypeName(*name));
    auto object = detail::ObjectTree::NewDetachedObject(name->get<std::string>());
    if (auto active = entry.find("active"); active != entry.end()) {
      if (!active->is_boolean()) Reject(Child(at, "active"), "expected true or false, got " + TypeName(*active));
      object->SetActive(active->get<bool>());
    }
    // Just the type is checked here, as the id may belong to an object further down the file.
    if (auto parent = entry.find("parent"); parent != entry.end() && !parent->is_null() && !parent->is_number_integer())
      Reject(Child(at, "parent"), "expected an object id (integer) or null, got " + TypeName(*parent));
    if (auto components = entry.find("components"); components != entry.end()) {
      std::string cpath = Child(at, "components");
      if (!components->is_array()) Reject(cpath, "expected a list, got " + TypeName(*components));
      for (std::size_t k = 0; k < components->size(); ++k) {
        const auto& comp = (*components)[k];
        std::string kpath = Index(cpath, k);
        if (!comp.is_object()) Reject(kpath, "expected an object, got " + TypeName(comp));
        OnlyKeys(comp, kpath, {"type", "fields"});
        auto type = comp.find("type");
        if (type == comp.end()) Reject(Child(kpath, "type"), "missing");
        if (!type->is_string()) Reject(Child(kpath, "type"), "expected a string, got " + TypeName(*type));
        const ComponentType* registered = ComponentTypes::Find(type->get<std::string>());
        if (!registered) Reject(Child(kpath, "type"), "unknown component type \"" + type->get<std::string>() + "\"");
        // Checked before the component is created, so the last pass can iterate the fields as an
        // object.
        if (auto fields = comp.find("fields"); fields != comp.end() && !fields->is_object())
          Reject(Child(kpath, "fields"), "expected an object, got " + TypeName(*fields));
        detail::ObjectTree::Attach(*object, registered->Create(), *registered);
      }
    }
    // The size before the push is the position the object is about to take. Every entry either
    // pushes one object or throws, which keeps objects[i] and list[i] in step.
    ids.indexById[idValue] = objects.size();
    objects.push_back(std::move(object));
  }

  // Parents, once every id is known.
  detail::ObjectTree::LinkDetached(objects, ResolveParents(list, ids, objects));

  // Fields, once every object and component exists.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto components = list[i].find("components");
    if (components == list[i].end()) continue;
    std::string cpath = Child(Index("objects", i), "components");
    for (std::size_t k = 0; k < components->size(); ++k) {
      auto fields = (*components)[k].find("fields");
      if (fields == (*components)[k].end()) continue;
      // Attach appended one component per list entry, so index k names the same component in both.
      Component& c = *objects[i]->components()[k];
      std::string fpath = Child(Index(cpath, k), "fields");
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        std::string path = Child(fpath, it.key());
        const FieldBinding* binding = c.type().FindField(it.key());
        if (!binding) Reject(path, "component type " + c.type().DisplayName() + " has no field \"" + it.key() + "\"");
        // ids lets the setter turn an object id into its object, including one later in the file.
        binding->set(c, *it, path, ids);
      }
    }
  }
  return objects;
}

}  // namespace engine
