// Placeholder of the iOS bridge to the maker's SDK; nothing on this platform
// derives from it or calls it.
#pragma once

#include "engine/scene/Component.h"

class VelmoraSDKIOSBase : public engine::Component {};
