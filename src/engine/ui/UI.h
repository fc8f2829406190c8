// The headless UI model: texts, images, buttons and the event system, as
// components that scene files place and set (registered under the type names
// "Text", "Image", "Button" and "EventSystem"). Nothing is drawn; the player
// presents the active buttons in the terminal. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/scene/GameObject.h"

namespace engine::ui {

class Text : public Component {
 public:
  std::string text;  // field "text"
};

class Image : public Component {
 public:
  std::string sprite;       // field "sprite": the picture's name
  float fillAmount = 1.0f;  // field "fillAmount"
};

class Button : public Component {
 public:
  // field "onClick": [{"target": id, "method": "Name"}, ...]
  std::vector<MethodCall> onClick;

  // Runs every onClick call in order when the button's object is active in
  // the hierarchy; returns whether it did.
  bool Press();
  // The text a user sees: the first Text on the button's object or, failing
  // that, on one of its children; else the object's name.
  std::string label() const;

  // Buttons whose object is active in the hierarchy, in scene load order
  // (the keep-alive scene last), objects in creation order.
  static std::vector<Button*> ActiveButtons();
};

class EventSystem : public Component {
 public:
  // field "dragThreshold": distance in pixels before a press becomes a drag.
  std::int32_t dragThreshold = 10;
};

// Registers the four types; the engine's start-up (Engine::Startup) calls it.
void RegisterComponents();

}  // namespace engine::ui
