// INI text: any text parses or fails with SyntaxError; the text written for a parsed tree
// parses to the same tree; a tree of any keys, names and values (any bytes) is written
// so that it reads back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include "corekit/errors.h"
#include "corekit/inifile.h"
#include "fuzzcheck.h"

using fuzzcheck::show;

namespace {

void checkWrittenReadsBack(const corekit::IniSection& tree) {
  const std::string text = corekit::writeIni(tree);
  corekit::IniSection back;
  try {
    back = corekit::parseIni(text, "written");
  } catch (const corekit::SyntaxError& e) {
    fuzzcheck::fail("written text does not parse: " + std::string(e.what()) + "\n  " + show(text));
  }
  FUZZ_CHECK(back == tree,
             "written " + show(text) + " reads back as " + show(corekit::writeIni(back)));
}

// A tree drawn from the input: sections, each with values and sub-sections of values.
corekit::IniSection drawTree(FuzzedDataProvider& fdp) {
  corekit::IniSection root;
  while (fdp.remaining_bytes() > 0) {
    corekit::IniSection& section = root.setdefault(fdp.ConsumeRandomLengthString(24));
    const int entries = fdp.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < entries && fdp.remaining_bytes() > 0; ++i) {
      std::string key = fdp.ConsumeRandomLengthString(24);
      if (fdp.ConsumeBool()) {
        corekit::IniSection& sub = section.setdefault(key);
        const int values = fdp.ConsumeIntegralInRange(0, 4);
        for (int k = 0; k < values; ++k) {
          std::string subKey = fdp.ConsumeRandomLengthString(24);
          sub.set(subKey, fdp.ConsumeRandomLengthString(48));
        }
      } else {
        section.set(key, fdp.ConsumeRandomLengthString(48));
      }
    }
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    checkWrittenReadsBack(corekit::parseIni(text, "input"));
  } catch (const corekit::SyntaxError&) {
  }

  FuzzedDataProvider fdp(data, size);
  corekit::IniSection tree = drawTree(fdp);
  try {
    checkWrittenReadsBack(tree);
  } catch (const corekit::ValueError& e) {
    // Only a name or key the format has no way to write may be refused.
    fuzzcheck::fail("tree refused: " + std::string(e.what()) + "\n  " + show(text));
  }
  return 0;
}
