// GameEntryPoint: the component of the game's first scene that hands control
// to the loaded game code, by calling a global Lua function (a dotted path
// such as "Game.Launch") when it starts. Main thread only.
#pragma once

#include <string>

#include "engine/scene/Component.h"

class GameEntryPoint : public engine::Component {
 public:
  std::string entry = "Game.Launch";  // field "entry"

 protected:
  void Start() override;
};
