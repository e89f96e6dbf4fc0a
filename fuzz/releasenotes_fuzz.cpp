// Release-notes cutting and the rel command's words. A page made of revisions reads back
// as the lines of the revisions above the limit; on any page the cut ends in lines or a
// LookupError, its output grows at most linearly with the page, and a higher limit gives a
// prefix of the lines a lower one gives. The words of rel read or fail with ValueError.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "corekit/errors.h"
#include "corekit/releasenotes.h"
#include "fuzzcheck.h"

using fuzzcheck::show;

namespace {

std::optional<std::vector<std::string>> cut(const std::string& page, long long limit) {
  try {
    return corekit::releaseNoteLines(page, limit);
  } catch (const corekit::LookupError&) {
    return std::nullopt;
  }
}

size_t outputBytes(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.size() + 1;
  return n;
}

// Any page: lines or a LookupError, bounded output, and the prefix rule between limits.
void checkAnyPage(const std::string& page, long long low, long long high) {
  if (low > high) std::swap(low, high);
  auto lowLines = cut(page, low);
  auto highLines = cut(page, high);
  // Every marker of the output stands for a tag of at least three bytes on the page.
  const size_t bound = 3 * page.size() + 16;
  if (lowLines)
    FUZZ_CHECK(outputBytes(*lowLines) <= bound, "page " + show(page.substr(0, 200)) + " gives " +
                                                    std::to_string(outputBytes(*lowLines)) +
                                                    " bytes");
  if (!highLines) {
    FUZZ_CHECK(!lowLines, "page " + show(page.substr(0, 200)) + " fails above " +
                              std::to_string(high) + " but not above " + std::to_string(low));
    return;
  }
  if (!lowLines) return;  // a heading past the higher limit's stop may fail the lower one
  FUZZ_CHECK(highLines->size() <= lowLines->size() &&
                 std::equal(highLines->begin(), highLines->end(), lowLines->begin()),
             "page " + show(page.substr(0, 200)) + " above " + std::to_string(high) + " gives " +
                 show(*highLines) + ", above " + std::to_string(low) + " gives " + show(*lowLines));
}

enum class Blanks { Allowed, None };

// Plain text for a heading word, a paragraph or an item: no markup, no line end, no
// blank at either end (none at all with Blanks::None), never empty.
std::string plainText(FuzzedDataProvider& fdp, size_t maxLength, Blanks blanks = Blanks::Allowed) {
  std::string raw = fdp.ConsumeRandomLengthString(maxLength);
  std::string out;
  for (char c : raw) {
    if (c == '<' || c == '>' || c == '\n' || c == '\r') continue;
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == '\0') {
      if (blanks == Blanks::Allowed && !out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "x" : out;
}

// A page of revisions in falling order, each with paragraphs and items, and the lines rel
// prints for it above `limit`.
void checkBuiltPage(FuzzedDataProvider& fdp) {
  const long long limit = fdp.ConsumeIntegralInRange<long long>(0, 1000);
  long long revision = fdp.ConsumeIntegralInRange<long long>(0, 1100);
  std::string page = "<html><body><h1>Notes</h1><h2>Revisions</h2>\n";
  std::vector<std::string> expected;
  bool stopped = false;
  const int revisions = fdp.ConsumeIntegralInRange(1, 6);
  for (int r = 0; r < revisions && (r == 0 || fdp.remaining_bytes() > 0); ++r) {
    revision -= fdp.ConsumeIntegralInRange(1, 300);
    const std::string heading =
        plainText(fdp, 12, Blanks::None) + " " + std::to_string(revision < 0 ? 0 : revision);
    page += "<h3>" + heading + "</h3>\n";
    const bool shown = !stopped && (revision < 0 ? 0 : revision) > limit;
    stopped = stopped || !shown;
    if (shown) {
      if (!expected.empty()) expected.emplace_back();
      expected.push_back("***** " + heading);
    }
    const int parts = fdp.ConsumeIntegralInRange(0, 4);
    for (int p = 0; p < parts; ++p) {
      const std::string text = plainText(fdp, 40);
      switch (fdp.ConsumeIntegralInRange(0, 2)) {
        case 0:
          page += "<p>" + text + "</p>\n";
          if (shown) expected.push_back(text);
          break;
        case 1:
          page += "<ul><li>" + text + "</li></ul>\n";
          if (shown) expected.push_back("* " + text);
          break;
        default:
          page += "<ul><li>" + text + "<ul><li>" + text + "</li></ul></li></ul>\n";
          if (shown) {
            expected.push_back("* " + text);
            expected.push_back("    - " + text);
          }
          break;
      }
    }
  }
  page += "</body></html>\n";
  std::vector<std::string> lines;
  try {
    lines = corekit::releaseNoteLines(page, limit);
  } catch (const corekit::Error& e) {
    fuzzcheck::fail("page " + show(page) + " fails: " + e.what());
  }
  FUZZ_CHECK(lines == expected, "page " + show(page) + " above " + std::to_string(limit) +
                                    " gives " + show(lines) + ", expected " + show(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  {
    FuzzedDataProvider limits(data, size);
    const long long a = limits.ConsumeIntegral<long long>();
    const long long b = limits.ConsumeIntegral<long long>();
    checkAnyPage(page, a, b);
    checkAnyPage(page, 0, 500);
  }
  try {
    corekit::parseRelArgs(page, static_cast<long long>(size));
  } catch (const corekit::ValueError&) {
  }
  corekit::isUtf8(page);
  FuzzedDataProvider fdp(data, size);
  checkBuiltPage(fdp);
  return 0;
}
