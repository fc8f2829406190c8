/*
 * Implements the forms that work on engine objects instead of sequences: bundle loads,
 * instantiation of scene objects and construction of a target id. Arguments arrive as object
 * references and are unwrapped by small helpers, which throw for a null name or a destroyed scene
 * object. An asset that is not found is answered with an empty reference.
 */
#include "roster/Forms.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace roster {
namespace {

// Scene objects stand in the object form as weak engine references.
using SceneObject = engine::Ptr<engine::GameObject>;

const std::string& NameOf(const engine::ObjectRef& name) {
  if (name.IsNull()) throw engine::NullReferenceError("the asset name is null");
  return name.Text();
}

// The stored reference is weak, so it yields null once the object is gone; `what` starts the
// message.
engine::GameObject* SceneObjectOf(const engine::ObjectRef& object, const char* what) {
  engine::GameObject* target = object.Get<SceneObject>().get();
  if (!target) throw engine::NullReferenceError(std::string(what) + " has been destroyed");
  return target;
}

}  // namespace

namespace detail {

engine::AssetBundle& BundleOf(const engine::ObjectRef& bundle) { return bundle.Get<engine::AssetBundle>(); }

}  // namespace detail

engine::ObjectRef LoadAsset::Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name) {
  // The engine's bundles carry no scene objects, so a typed load of one finds none.
  (void)detail::BundleOf(bundle);
  (void)NameOf(name);
  return engine::ObjectRef();
}

engine::ObjectRef LoadAssetByName::Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name) {
  engine::AssetBundle& from = detail::BundleOf(bundle);
  auto bytes = from.LoadTextAssetBytes(NameOf(name));
  if (!bytes) return engine::ObjectRef();
  // The bytes are copied unchanged, with no decoding.
  return engine::ObjectRef::MakeText(std::string(bytes->begin(), bytes->end()));
}

engine::ObjectRef LoadAssetByNameAndType::Run(const engine::ObjectRef& bundle, const engine::ObjectRef& name,
                                              const engine::ObjectRef& type) {
  if (type.IsNull()) throw engine::NullReferenceError("the asset type is null");
  auto found = detail::BundleOf(bundle).AssetType(NameOf(name));
  // A missing asset and a type mismatch look the same to the caller. The comparison is exact.
  if (!found || *found != type.Text()) return engine::ObjectRef();
  return LoadAssetByName::Run(bundle, name);
}

engine::ObjectRef InstantiateUnderParent::Run(const engine::ObjectRef& original, const engine::ObjectRef& parent) {
  engine::GameObject* source = SceneObjectOf(original, "the original");
  // The parent is resolved before anything is copied, so a destroyed parent throws without leaving
  // a copy behind. A null parent is allowed and skips the reparenting.
  engine::GameObject* under = parent.IsNull() ? nullptr : SceneObjectOf(parent, "the parent");
  engine::GameObject* copy = engine::Instantiate(*source);
  if (!copy) return engine::ObjectRef();
  if (under) {
    try {
      copy->SetParent(under);
    } catch (...) {
      // The caller has no reference to the copy yet, so it must be destroyed here or it would
      // outlive the failed call.
      engine::Destroy(copy);
      throw;
    }
  }
  return engine::ObjectRef::Make<SceneObject>(copy);
}

UI::Badge::TargetID ConstructTargetId::Run(const engine::ObjectRef& text) {
  if (text.IsNull()) return UI::Badge::TargetID(std::nullopt);
  return UI::Badge::TargetID(text.Text());
}

}  // namespace roster
