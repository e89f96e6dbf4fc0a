// The launch-line grammar: any text reads as a line or fails with ValueError; a line read
// and written (name in front or at the end) reads back as the same line; and the one
// written form of a line is its own written form.
#include <memory>
#include <string>

#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "repeaters/launchline.h"
#include "repeaters/repeater.h"
#include "sox/soxrepeater.h"
#include "vac/vacrepeater.h"

using fuzzcheck::show;

namespace {

// The kinds whose options a line holds; neither starts anything here.
struct Kinds {
  Kinds() {
    registry.registerClass(std::make_shared<ondix::VACRepeaterKind>(nullptr));
    registry.registerClass(std::make_shared<ondix::SoXRepeaterKind>());
  }
  ondix::RepeaterRegistry registry;
  ondix::ScopedRegistry scope{registry};
};

void checkWrittenReadsBack(const ondix::LaunchLine& line, ondix::NamePlace place) {
  const std::string text = ondix::writeLaunchLine(line, place);
  ondix::LaunchLine back;
  try {
    back = ondix::parseLaunchLine(text);
  } catch (const corekit::ValueError& e) {
    FUZZ_CHECK(false, "written " + show(text) + " does not read: " + e.what());
  }
  FUZZ_CHECK(back == line, "written " + show(text) + " reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Kinds kinds;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ondix::LaunchLine line;
  try {
    line = ondix::parseLaunchLine(text);
  } catch (const corekit::ValueError&) {
    return 0;
  }
  checkWrittenReadsBack(line, ondix::NamePlace::Front);
  checkWrittenReadsBack(line, ondix::NamePlace::End);
  const std::string once = ondix::canonicalLineText(text);
  const std::string twice = ondix::canonicalLineText(once);
  FUZZ_CHECK(once == twice, "the written form " + show(once) + " becomes " + show(twice));
  return 0;
}
