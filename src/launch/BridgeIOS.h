// Placeholder of the iOS bridge to the maker's SDK; it has no members.
#pragma once

class BridgeIOS {
 public:
  BridgeIOS() = delete;
};
