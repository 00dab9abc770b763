// The action tests' fixture: a headless engine with the kit and its action modules loaded.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

namespace actionstest {

struct Actions : ::testing::Test {
  zvtest::HeadlessApp app{{.render = false}};
  void SetUp() override {
    using engine::Table;
    mirn::init(Table::make({{"extras", Table::list({"actions/face", "actions/move", "actions/movep", "actions/scene",
                                                    "actions/target"})},
                            {"external", Table::make()}}));
    // When the kit started earlier in this process without them, they load here.
    for (const char* m : {"face", "move", "movep", "scene", "target"})
      engine::require(std::string("mirn2/extras/actions/") + m);
  }
};

}  // namespace actionstest
