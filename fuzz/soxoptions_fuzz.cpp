// SoX option merging and effect shortcuts: merging any words into an empty list gives a
// list that merges into itself; the effects of the defaults stay whole after the merged
// options (checked where all options are SoX's); merging
// option texts into others never fails other than by ValueError; expanding shortcuts
// either fails with ValueError or gives words that expand to themselves (the expansions
// hold no shortcut words; an empty comb leaves an empty word, so the words are compared,
// not the blanks between them). One exception: an empty DTMF key sequence gives empty
// text and the rest of its word stays as typed, so "dtmf/ov30" leaves "ov30", which is not
// expanded in the same pass.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "sox/soxfx.h"
#include "sox/soxoptions.h"
#include "sox/soxoptionwords.h"

using fuzzcheck::show;
using ondix::SoXFX;
using ondix::SoXOptions;

namespace {

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

void checkExpansion(const std::string& text) {
  std::string once;
  try {
    once = SoXFX(text).expanded();
  } catch (const corekit::ValueError&) {
    return;
  }
  if (corekit::containsIgnoringCase(text, "dtmf/")) return;  // empty DTMF keys
  const std::string twice = SoXFX(once).expanded();
  FUZZ_CHECK(wordsOf(twice) == wordsOf(once),
             "text " + show(text) + " expands to " + show(once) + " and then to " + show(twice));
}

// Whether every option before the effects is one of SoX's own.
bool onlySoXOptions(const std::vector<std::string>& words) {
  size_t i = 0;
  while (auto option = ondix::soxOptionAt(words, i)) {
    if (option->origin == ondix::OptionOrigin::Unknown) return false;
    i += option->width;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::string defaults = fdp.ConsumeRandomLengthString(64);
  const std::string typed = fdp.ConsumeRemainingBytesAsString();

  // One merge of any words into an empty list settles: the result merges to itself.
  std::vector<std::string> words;
  for (size_t start = 0; start <= typed.size();) {
    size_t nul = typed.find('\0', start);
    if (nul == std::string::npos) nul = typed.size();
    // An empty word after an option is an empty value, which the merging rule drops (the
    // option stays alone), so a list with one does not settle in one merge.
    if (nul > start) words.push_back(typed.substr(start, nul - start));
    start = nul + 1;
  }
  const SoXOptions merged(words);
  const SoXOptions again(merged.elements());
  FUZZ_CHECK(again.elements() == merged.elements(), "words " + show(words) + " merge to " +
                                                        show(merged.elements()) + " and then to " +
                                                        show(again.elements()));

  // Defaults, then the typed options, as a launch merges them; then the expansion. The
  // endpoints and effects of the defaults stay whole right after the merged options.
  try {
    SoXOptions o(defaults);
    const std::vector<std::string> held = o.elements();
    o.add(typed);
    const std::vector<std::string>& now = o.elements();
    const std::vector<std::string> heldRest(
        held.begin() + static_cast<std::ptrdiff_t>(ondix::soxOptionPartEnd(held)), held.end());
    const size_t restAt = ondix::soxOptionPartEnd(now);
    FUZZ_CHECK(
        !onlySoXOptions(now) || now.size() - restAt >= heldRest.size() &&
                                    std::equal(heldRest.begin(), heldRest.end(),
                                               now.begin() + static_cast<std::ptrdiff_t>(restAt)),
        "defaults " + show(held) + " with " + show(typed) + " merge to " + show(now));
    SoXOptions::expandCustomEffects(o);
  } catch (const corekit::ValueError&) {
  }
  checkExpansion(typed);
  return 0;
}
