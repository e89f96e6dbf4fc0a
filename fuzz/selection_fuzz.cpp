// The selection grammar of the numbered choice: an answer selects valid positions in
// ascending order without repeats, or fails with ValueError or IndexError; "!" before an
// answer selects exactly the positions the answer leaves out.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "corekit/errors.h"
#include "corekit/select.h"
#include "fuzzcheck.h"

using fuzzcheck::show;

namespace {

std::optional<std::vector<size_t>> select(size_t count, const std::string& answer) {
  try {
    return corekit::collectSelections(count, answer);
  } catch (const corekit::ValueError&) {
  } catch (const corekit::IndexError&) {
  }
  return std::nullopt;
}

std::string showPositions(const std::vector<size_t>& v) {
  std::string out;
  for (size_t p : v) out += std::to_string(p) + " ";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const size_t count = fdp.ConsumeIntegralInRange<size_t>(0, 300);
  const std::string answer = fdp.ConsumeRemainingBytesAsString();
  const std::string what = "count " + std::to_string(count) + " answer " + show(answer);

  auto chosen = select(count, answer);
  if (!chosen) return 0;
  FUZZ_CHECK(std::is_sorted(chosen->begin(), chosen->end()), what);
  FUZZ_CHECK(std::adjacent_find(chosen->begin(), chosen->end()) == chosen->end(), what);
  FUZZ_CHECK(chosen->empty() || chosen->back() < count, what);

  // "all" and answers that already negate have no negation of their own.
  std::string plain;
  for (char c : answer)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
      plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (plain == "all" || answer.find('!') != std::string::npos) return 0;
  auto rest = select(count, "!" + answer);
  FUZZ_CHECK(rest, what + " has no negation");
  std::vector<size_t> all = *chosen;
  all.insert(all.end(), rest->begin(), rest->end());
  std::sort(all.begin(), all.end());
  bool partition = all.size() == count && std::adjacent_find(all.begin(), all.end()) == all.end();
  FUZZ_CHECK(partition,
             what + " chose " + showPositions(*chosen) + " negated " + showPositions(*rest));
  return 0;
}
