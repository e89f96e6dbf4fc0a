// Argument splitting by shell rules: any text splits or fails with ValueError, and a
// quoted join of any words splits back into the same words, as does the command line
// made from any program arguments (but an escape line, which is text, not words).
#include <fuzzer/FuzzedDataProvider.h>

#include "corekit/argsplit.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "fuzzcheck.h"

using fuzzcheck::show;

namespace {

void checkJoinSplits(const std::vector<std::string>& words) {
  const std::string joined = corekit::shellJoin(words);
  const std::vector<std::string> back = corekit::splitArgs(joined);
  FUZZ_CHECK(back == words,
             "words " + show(words) + " joined " + show(joined) + " split " + show(back));
  if (words.empty() || words[0].starts_with('!')) return;
  const std::string line = corekit::lineFromArgs(words);
  const std::vector<std::string> fromLine = corekit::splitArgs(line);
  FUZZ_CHECK(fromLine == words,
             "arguments " + show(words) + " line " + show(line) + " split " + show(fromLine));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The text as typed.
  try {
    checkJoinSplits(corekit::splitArgs(text));
  } catch (const corekit::ValueError&) {
  }
  // The text as words cut at NUL bytes, whatever they hold.
  FuzzedDataProvider fdp(data, size);
  std::vector<std::string> words;
  while (fdp.remaining_bytes() > 0) words.push_back(fdp.ConsumeRandomLengthString(64));
  checkJoinSplits(words);
  return 0;
}
