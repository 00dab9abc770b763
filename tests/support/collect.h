// Collects the events of one name from the runtime dispatcher while it lives.
#pragma once
#include <string>
#include <vector>

#include "engine/core/events.h"

namespace zvtest {

struct Collect {
  std::string name;
  std::vector<engine::TableRef> got;
  engine::Value fn;
  explicit Collect(std::string n) : name(std::move(n)) {
    fn = engine::Value(engine::fn([this](const engine::Args& a) {
      if (auto t = engine::arg(a, 0).table()) got.push_back(t);
    }));
    engine::runtime().add(name, fn);
  }
  ~Collect() { engine::runtime().remove(name, fn); }
  Collect(const Collect&) = delete;
  Collect& operator=(const Collect&) = delete;
};

}  // namespace zvtest
