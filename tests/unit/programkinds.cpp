// The program's registry holds the program's kinds in every unit test, as in the program:
// the type words a line is read by are the registered kinds' words.
#include <gtest/gtest.h>

#include "repeaterkinds.h"

namespace {

class ProgramKinds : public ::testing::Environment {
 public:
  void SetUp() override { ondix::registerRepeaterKinds(); }
};

const auto* const kProgramKinds = ::testing::AddGlobalTestEnvironment(new ProgramKinds);

}  // namespace
