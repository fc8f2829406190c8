/*
 * Keeps a process-wide table of component types, looked up by scene-file name or by C++ type, and
 * turns scene JSON into object references and method calls. RegisterType stores a type before the
 * builder adds its fields and methods, so lookups return the very object still being filled in.
 * Clone copies references unchanged, and the Remap functions repoint them in a later pass through
 * a FieldContext. The Set functions assign only after the JSON has been checked and resolved.
 */
#include "engine/scene/ComponentTypes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <unordered_map>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneFrame.h"
#include "engine/scene/internal/ObjectTree.h"

namespace engine {
namespace {

struct Registry {
  std::vector<std::shared_ptr<ComponentType>> all;  // replaced types stay alive for their components
  std::map<std::string, ComponentType*, std::less<>> byName;
  // Holds the latest registration of each C++ type: registering T as "A" and then as "B" leaves
  // both names findable, but this entry points at "B".
  std::unordered_map<std::type_index, ComponentType*> byCpp;
};

Registry& TheRegistry() {
  // Never destroyed: components hold pointers to their types until exit.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

const FieldBinding* ComponentType::FindField(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

std::unique_ptr<Component> ComponentType::Create() const {
  if (!factory) throw NotSupportedError("component type " + DisplayName() + " has no factory");
  return factory();
}

std::unique_ptr<Component> ComponentType::Clone(const Component& original) const {
  if (!factory) throw NotSupportedError("component type " + DisplayName() + " cannot be copied");
  auto copy = factory();
  for (const auto& field : fields) field.copy(*copy, original);
  return copy;
}

std::string ComponentType::DisplayName() const { return name.empty() ? detail::TypeNameOf(cppType) : name; }

bool MethodCall::Invoke() const {
  Component* t = target.get();
  if (!t) return false;
  auto it = t->type().methods.find(method);
  if (it == t->type().methods.end()) return false;
  // RunCallback deals with exceptions, so true means the method was found and called, not that it
  // finished normally.
  scene::RunCallback([&] { it->second(*t); });
  return true;
}

const ComponentType* ComponentTypes::Find(std::string_view name) {
  auto& r = TheRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

namespace detail {

void RegisterType(std::shared_ptr<ComponentType> type) {
  auto& r = TheRegistry();
  if (!type->name.empty()) r.byName[type->name] = type.get();
  r.byCpp[type->cppType] = type.get();
  r.all.push_back(std::move(type));
}

const ComponentType* FindTypeByCpp(std::type_index type) {
  auto& r = TheRegistry();
  auto it = r.byCpp.find(type);
  return it == r.byCpp.end() ? nullptr : it->second;
}

// `reference` is the address of the Ptr itself, not of its target, so it can be matched against
// the address of each registered Ptr field. A Ptr in a local variable matches none, and the
// message then carries no field name.
void ThrowNullReference(const void* reference) {
  std::string message = "the object reference is not set or the object was destroyed";
  // Only an error pays for the search; the field names the editor reference to set.
  std::string field;
  ObjectTree::ForEachComponent([&](Component& c) {
    if (!field.empty()) return;
    for (const auto& f : c.type().fields)
      if (f.address && f.address(c) == reference) field = c.type().DisplayName() + "." + f.name;
  });
  throw NullReferenceError(field.empty() ? message : message + ": " + field);
}

std::string TypeNameOf(std::type_index type) {
  // A registered name wins, even for an earlier unnamed registration: after AddComponent<T> and
  // then Register<T>("X"), DisplayName of the older type also gives "X".
  if (const ComponentType* t = FindTypeByCpp(type); t && !t->name.empty()) return t->name;
  int status = 0;
  // The demangler allocates its result with malloc, so it is copied into a string and then freed;
  // on failure the raw type name is used and free gets null.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

Component* FindComponentOn(GameObject* object, const std::function<bool(Component&)>& match) {
  if (!object) return nullptr;
  for (const auto& c : object->components())
    if (match(*c)) return c.get();
  return nullptr;
}

std::int64_t ReferenceId(const nlohmann::json& j, const std::string& path) {
  if (!j.is_number_integer())
    json::detail::Reject(path, "expected an object id (integer) or null, got " + json::detail::TypeName(j));
  return j.get<std::int64_t>();
}

GameObject* ResolveObject(const nlohmann::json& j, const std::string& path, const FieldContext& ctx) {
  // Only JSON null yields a null result; an id that is not found is an error, so callers can take
  // null as a deliberately empty reference.
  if (j.is_null()) return nullptr;
  std::int64_t id = ReferenceId(j, path);
  GameObject* object = ctx.ObjectById(id);
  if (!object) json::detail::Reject(path, "no object with id " + std::to_string(id) + " in this scene");
  return object;
}

void FieldCodec<Ptr<GameObject>>::Set(Ptr<GameObject>& field, const nlohmann::json& j, const std::string& path,
                                       const FieldContext& ctx) {
  field = ResolveObject(j, path, ctx);
}

void FieldCodec<Ptr<GameObject>>::Remap(Ptr<GameObject>& field, const FieldContext& ctx) {
  if (GameObject* target = field.get()) field = static_cast<GameObject*>(ctx.Map(target));
}

void FieldCodec<std::vector<MethodCall>>::Set(std::vector<MethodCall>& field, const nlohmann::json& j,
                                              const std::string& path, const FieldContext& ctx) {
  if (!j.is_array()) json::detail::Reject(path, "expected a list of calls, got " + json::detail::TypeName(j));
  std::vector<MethodCall> calls;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& entry = j[i];
    std::string at = json::detail::Index(path, i);
    if (!entry.is_object()) json::detail::Reject(at, "expected an object, got " + json::detail::TypeName(entry));
    // Checked before the missing-key tests, so a misspelt "metod" is reported as an unknown key
    // rather than as a missing "method".
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (it.key() != "target" && it.key() != "method")
        json::detail::Reject(json::detail::Child(at, it.key()), "unknown key");
    auto target = entry.find("target");
    auto method = entry.find("method");
    if (target == entry.end()) json::detail::Reject(json::detail::Child(at, "target"), "missing");
    if (method == entry.end()) json::detail::Reject(json::detail::Child(at, "method"), "missing");
    if (!method->is_string())
      json::detail::Reject(json::detail::Child(at, "method"), "expected a string, got " + json::detail::TypeName(*method));
    std::string targetPath = json::detail::Child(at, "target");
    GameObject* object = ResolveObject(*target, targetPath, ctx);
    if (!object) json::detail::Reject(targetPath, "a call needs a target object");
    std::string name = method->get<std::string>();
    // The method name picks the component: if the object carries A without OnClick and then B with
    // it, the call binds to B. Methods must therefore be registered before the scene is read.
    Component* c = FindComponentOn(object, [&](Component& comp) { return comp.type().methods.count(name) != 0; });
    if (!c)
      json::detail::Reject(json::detail::Child(at, "method"), "object " + std::to_string(target->get<std::int64_t>()) +
                                                                  " has no component with a method \"" + name + "\"");
    calls.push_back(MethodCall{c, name});
  }
  field = std::move(calls);
}

void FieldCodec<std::vector<MethodCall>>::Remap(std::vector<MethodCall>& field, const FieldContext& ctx) {
  // The method name stays as it is, since the copy has the same component type.
  for (auto& call : field)
    if (Component* t = call.target.get()) call.target = static_cast<Component*>(ctx.Map(t));
}

}  // namespace detail
}  // namespace engine
