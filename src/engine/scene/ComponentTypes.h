// The component type registry: which component types scene files may name,
// how to make and clone them, their editor-set fields and their named methods
// (what a button's click in a scene file may call).
//
//   engine::ComponentTypes::Register<StartSceneUI>("StartSceneUI")
//       .Field("txt_publishInfo", &StartSceneUI::txt_publishInfo)
//       .Field("startController", &StartSceneUI::startController)
//       .Method("OnClickOkHandler", &StartSceneUI::OnClickOkHandler);
//
// A registered type must be default-constructible (the factory). The copy
// Instantiate makes is a new component from the factory with the registered
// fields copied over (then references repointed); nothing else is copied, so
// private state such as a handler registration starts anew. Field types a
// scene file can set, with the JSON each takes:
//   bool                          true / false
//   int32_t, int64_t              an integer in range
//   float, double                 a number (float: in float range)
//   std::string                   a string
//   std::optional<std::string>    a string or null
//   Ptr<GameObject>               null or the id of an object of the same scene
//   Ptr<C> (C a component type)   null or the id of an object of the same
//                                 scene that has a component of type C (the
//                                 first such component on it)
//   std::vector<MethodCall>       [{"target": id, "method": "Name"}, ...]: the
//                                 first component of that object whose type
//                                 registers the method
// Registering the same name again replaces the earlier registration (so an
// explicit registration function may safely run twice). Types used only from
// C++ (AddComponent<T>) get an unnamed registration on first use, without
// fields: their copies are at construction values throughout.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"

namespace engine {

class GameObject;

// A scene-bound call of a named component method (a button's click handler).
struct MethodCall {
  Ptr<Component> target;
  std::string method;
  // Calls the method when the target is alive; an exception is logged at
  // error level. Returns false when the target is gone or lacks the method.
  bool Invoke() const;
};

// Resolves object ids of the scene being built (SceneFile) and maps the
// originals of an Instantiate to their copies.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Scene building: the object with that id in the file, or null.
  virtual GameObject* ObjectById(std::int64_t id) const = 0;
  // Instantiate: the copy of `original` when it is part of the copied
  // hierarchy, otherwise `original` itself.
  virtual Object* Map(Object* original) const = 0;
};

struct FieldBinding {
  std::string name;
  // Sets the field from JSON; throws FormatError "path: what" for a value of
  // the wrong type or a reference that does not resolve.
  std::function<void(Component&, const nlohmann::json&, const std::string& path, const FieldContext&)> set;
  // Copies the field from the original (second) into the copy (first).
  std::function<void(Component&, const Component&)> copy;
  // Repoints references after Instantiate (empty for plain values).
  std::function<void(Component&, const FieldContext&)> remap;
  // Where the field sits in a component, for a Ptr field only (else empty):
  // the error of a null reference names the field it was read from.
  std::function<const void*(const Component&)> address;
};

struct ComponentType {
  std::string name;  // empty for types registered only by use
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Component>()> factory;  // empty when not default-constructible
  std::vector<FieldBinding> fields;
  std::map<std::string, std::function<void(Component&)>, std::less<>> methods;

  // A new component at its construction values; throws NotSupportedError
  // "component type <name> has no factory" when there is no factory.
  std::unique_ptr<Component> Create() const;
  // A new component with the registered fields of `original` (a component of
  // this type) copied; references still point at what the original's do.
  // Throws NotSupportedError "component type <name> cannot be copied" when
  // there is no factory.
  std::unique_ptr<Component> Clone(const Component& original) const;

  const FieldBinding* FindField(std::string_view fieldName) const;
  // The name scene files use, or the C++ type name when unnamed.
  std::string DisplayName() const;
};

namespace detail {

// Component of `object` for which `match` is true (first in order), or null.
Component* FindComponentOn(GameObject* object, const std::function<bool(Component&)>& match);
std::string TypeNameOf(std::type_index type);

template <class M>
struct FieldCodec {
  static void Set(M& field, const nlohmann::json& j, const std::string& path, const FieldContext&) {
    static_assert(std::is_same_v<M, bool> || std::is_same_v<M, std::int32_t> || std::is_same_v<M, std::int64_t> ||
                      std::is_floating_point_v<M> || std::is_same_v<M, std::string> ||
                      std::is_same_v<M, std::optional<std::string>>,
                  "unsupported component field type");
    json::detail::Check<M>(j, path);
    json::detail::Apply<M>(j, field);
  }
  static constexpr bool kReference = false;
  static void Remap(M&, const FieldContext&) {}
};

std::int64_t ReferenceId(const nlohmann::json& j, const std::string& path);
GameObject* ResolveObject(const nlohmann::json& j, const std::string& path, const FieldContext& ctx);

template <>
struct FieldCodec<Ptr<GameObject>> {
  static void Set(Ptr<GameObject>& field, const nlohmann::json& j, const std::string& path, const FieldContext& ctx);
  static constexpr bool kReference = true;
  static void Remap(Ptr<GameObject>& field, const FieldContext& ctx);
};

template <class C>
  requires std::is_base_of_v<Component, C>
struct FieldCodec<Ptr<C>> {
  static void Set(Ptr<C>& field, const nlohmann::json& j, const std::string& path, const FieldContext& ctx) {
    GameObject* object = ResolveObject(j, path, ctx);
    if (!object) {
      field = nullptr;
      return;
    }
    Component* found = FindComponentOn(object, [](Component& c) { return dynamic_cast<C*>(&c) != nullptr; });
    if (!found)
      throw FormatError(path + ": object " + std::to_string(j.get<std::int64_t>()) + " has no " +
                        TypeNameOf(typeid(C)) + " component");
    field = dynamic_cast<C*>(found);
  }
  static constexpr bool kReference = true;
  static void Remap(Ptr<C>& field, const FieldContext& ctx) {
    if (C* target = field.get()) field = dynamic_cast<C*>(ctx.Map(target));
  }
};

template <>
struct FieldCodec<std::vector<MethodCall>> {
  static void Set(std::vector<MethodCall>& field, const nlohmann::json& j, const std::string& path,
                  const FieldContext& ctx);
  static constexpr bool kReference = true;
  static void Remap(std::vector<MethodCall>& field, const FieldContext& ctx);
};

template <class M>
struct IsPtr : std::false_type {};
template <class C>
struct IsPtr<Ptr<C>> : std::true_type {};

void RegisterType(std::shared_ptr<ComponentType> type);
const ComponentType* FindTypeByCpp(std::type_index type);

}  // namespace detail

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(std::shared_ptr<ComponentType> type) : type_(std::move(type)) {}

  template <class M>
  ComponentTypeBuilder& Field(std::string name, M T::*member) {
    using Codec = detail::FieldCodec<M>;
    FieldBinding binding;
    binding.name = std::move(name);
    binding.set = [member](Component& c, const nlohmann::json& j, const std::string& path, const FieldContext& ctx) {
      Codec::Set(static_cast<T&>(c).*member, j, path, ctx);
    };
    binding.copy = [member](Component& to, const Component& from) {
      static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
    };
    if constexpr (Codec::kReference)
      binding.remap = [member](Component& c, const FieldContext& ctx) { Codec::Remap(static_cast<T&>(c).*member, ctx); };
    if constexpr (detail::IsPtr<M>::value)
      binding.address = [member](const Component& c) -> const void* { return &(static_cast<const T&>(c).*member); };
    type_->fields.push_back(std::move(binding));
    return *this;
  }

  ComponentTypeBuilder& Method(std::string name, void (T::*method)()) {
    type_->methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

 private:
  std::shared_ptr<ComponentType> type_;
};

class ComponentTypes {
 public:
  ComponentTypes() = delete;

  // Registers (or replaces) the type under `name`. The returned builder adds
  // fields and methods; it must be used before any scene names the type.
  template <class T>
  static ComponentTypeBuilder<T> Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto type = std::make_shared<ComponentType>();
    type->name = std::move(name);
    type->cppType = typeid(T);
    type->factory = [] { return std::unique_ptr<Component>(new T()); };
    detail::RegisterType(type);
    return ComponentTypeBuilder<T>(type);
  }

  // The registered type of that name, or null.
  static const ComponentType* Find(std::string_view name);

  // The registration of T (an unnamed one is made on first use).
  template <class T>
  static const ComponentType& Of() {
    if (const ComponentType* found = detail::FindTypeByCpp(typeid(T))) return *found;
    auto type = std::make_shared<ComponentType>();
    type->cppType = typeid(T);
    if constexpr (std::is_default_constructible_v<T>) type->factory = [] { return std::unique_ptr<Component>(new T()); };
    detail::RegisterType(type);
    return *type;
  }
};

}  // namespace engine
