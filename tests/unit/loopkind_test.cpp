#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/launchcommand.h"
#include "corekit/errors.h"
#include "loop/looprepeater.h"

using ondix::Availability;
using ondix::IncludeDefaults;

// Where the program speaks to no PulseAudio server (the Windows build), the loop kind is
// registered all the same, so its words answer that it is not there, and it lists nothing
// without asking any server.
TEST(LoopKind, WhereNotAvailableItsWordsSaySoAndItListsNothing) {
  ondix::RepeaterRegistry registry;
  ondix::ScopedRegistry scope{registry};
  registry.registerClass(std::make_shared<ondix::LoopRepeaterKind>(Availability::NotHere));
  for (const char* line : {"loop", "Loop cable1.monitor speakers :desk", "LOOP --latency 30"}) {
    try {
      ondix::launch(line, IncludeDefaults::Yes);
      ADD_FAILURE() << line << " did not fail";
    } catch (const corekit::UnsupportedError& e) {
      EXPECT_EQ(std::string(e.what()), "Loop repeaters are not available on this system") << line;
    }
  }
  EXPECT_TRUE(registry.findAll().empty());
}
