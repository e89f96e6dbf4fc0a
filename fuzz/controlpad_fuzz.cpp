// The control pad's text format and line comparison: significant lines are never empty,
// never begin with white space, a comment or a continuation mark, and hold no line end;
// the line diff of any two line lists gives back the first from its equal and removed
// lines and the second from its equal and added lines.
#include <fuzzer/FuzzedDataProvider.h>

#include "corekit/errors.h"
#include "corekit/linediff.h"
#include "corekit/padtext.h"
#include "fuzzcheck.h"

using fuzzcheck::show;

namespace {

void checkSignificantLines(const std::string& text) {
  std::vector<std::string> lines;
  try {
    lines = corekit::significantPadLines(text);
  } catch (const corekit::ValueError&) {
    return;
  }
  for (const auto& l : lines) {
    FUZZ_CHECK(!l.empty() && corekit::trimPadLine(l.substr(0, 1)) == l.substr(0, 1) &&
                   l.front() != ';' && l.front() != '#' && l.front() != '+',
               "text " + show(text) + " kept the line " + show(l));
    FUZZ_CHECK(l.find_first_of("\r\n") == std::string::npos,
               "text " + show(text) + " kept a line end in " + show(l));
  }
}

void checkDiff(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> old, now;
  for (const auto& d : corekit::diffLines(before, after)) {
    if (d.op != corekit::LineOp::Added) old.push_back(d.text);
    if (d.op != corekit::LineOp::Removed) now.push_back(d.text);
  }
  FUZZ_CHECK(old == before && now == after, "diff of " + show(before) + " and " + show(after) +
                                                " replays as " + show(old) + " and " + show(now));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkSignificantLines(text);
  // Two short lists of lines from a small alphabet, so that equal lines are common. The
  // lists stay short: the diff's time grows with the square of their lengths, which
  // bench/linediff.sh measures; here each execution must stay quick.
  constexpr size_t maxLines = 64;
  FuzzedDataProvider fdp(data, size);
  std::vector<std::string> lists[2];
  while (fdp.remaining_bytes() > 0 && lists[0].size() + lists[1].size() < 2 * maxLines) {
    const uint8_t b = fdp.ConsumeIntegral<uint8_t>();
    lists[b & 1].push_back(std::string(1, static_cast<char>('a' + (b >> 1) % 6)));
  }
  checkDiff(lists[0], lists[1]);
  return 0;
}
