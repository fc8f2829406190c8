/*
 * Implements button presses, button captions and the registration that ties component fields to
 * their scene-file names. ActiveButtons picks the buttons to offer, label names them, and Press
 * checks the state again before it invokes the handlers.
 */
#include "engine/ui/UI.h"

#include "engine/scene/GameObject.h"

namespace engine::ui {

// An active button with an empty onClick list still returns true; false means that the press was
// not accepted.
bool Button::Press() {
  GameObject* object = gameObject();
  if (!alive() || !object || !object->activeInHierarchy()) return false;
  auto calls = onClick;  // a handler may change the list
  for (const auto& call : calls) call.Invoke();
  return true;
}

// Only direct children are searched, and destroyed ones are skipped. A Text that is found wins
// even if its text is empty.
std::string Button::label() const {
  GameObject* object = gameObject();
  if (!object) return {};
  if (auto* t = object->GetComponent<Text>()) return t->text;
  for (GameObject* child : object->children())
    if (child->alive())
      if (auto* t = child->GetComponent<Text>()) return t->text;
  return object->name();
}

std::vector<Button*> Button::ActiveButtons() {
  std::vector<Button*> active;
  for (Button* b : FindComponents<Button>())
    if (b->gameObject()->activeInHierarchy() && b->awoken()) active.push_back(b);
  return active;
}

void RegisterComponents() {
  ComponentTypes::Register<Text>("Text").Field("text", &Text::text);
  ComponentTypes::Register<Image>("Image").Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount);
  ComponentTypes::Register<Button>("Button").Field("onClick", &Button::onClick);
  ComponentTypes::Register<EventSystem>("EventSystem").Field("dragThreshold", &EventSystem::dragThreshold);
}

}  // namespace engine::ui
