// The bound on the delay among option words: any words give a bound from 0 to the most, none,
// or a ValueError naming the option; the words without the option give none, and a bound
// written as lines write it reads back as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "repeaters/delaybound.h"

using fuzzcheck::show;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::vector<std::string> words;
  while (fdp.remaining_bytes() > 0 && words.size() < 8)
    words.push_back(fdp.ConsumeRandomLengthString(24));
  std::string shown;
  for (const auto& w : words) shown += show(w) + " ";
  FUZZ_CHECK(!ondix::delayBoundOption(ondix::withoutDelayBound(words)),
             "words without the option still give a bound: " + shown);
  std::optional<int> bound;
  try {
    bound = ondix::delayBoundOption(words);
  } catch (const corekit::ValueError& e) {
    FUZZ_CHECK(std::string(e.what()).find("--delay-bound") != std::string::npos,
               "the refusal names no option: " + shown);
    return 0;
  }
  if (!bound) return 0;
  FUZZ_CHECK(*bound >= 0 && *bound <= ondix::kMostDelayBoundMs,
             "bound " + std::to_string(*bound) + " of " + shown);
  FUZZ_CHECK(ondix::delayBoundOption(ondix::delayBoundWords(*bound)) == bound,
             "bound " + std::to_string(*bound) + " does not read back");
  return 0;
}
