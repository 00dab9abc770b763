// The display list's shared state, for the display sources only (not part of the engine's face).
#pragma once

#include <unordered_set>
#include <vector>

#include "engine/display/display.h"

namespace engine::detail {

struct Extension {
  int id;
  PropertyGetter get;
  PropertySetter set;
};
struct Observer {
  int id;
  RemovalObserver fn;
};
struct DisplayState {
  GroupRef stage;
  RemovalFn removal;
  std::vector<Extension> extensions;
  std::vector<Observer> observers;
  int nextId = 1;
  std::unordered_set<const DisplayObject*> removing;
  std::vector<std::weak_ptr<SpriteObject>> sprites;
  int spriteStage = 0;
};
inline DisplayState& S() {
  static DisplayState s;
  return s;
}

}  // namespace engine::detail
