#include "corekit/linediff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corekit::DiffLine;
using corekit::diffLines;
using corekit::LineOp;
using Lines = std::vector<std::string>;

namespace {

// A diff written compactly: " x" unchanged, "-x" removed, "+x" added.
std::vector<std::string> marked(const std::vector<DiffLine>& diff) {
  std::vector<std::string> out;
  for (const auto& d : diff)
    out.push_back((d.op == LineOp::Equal ? " " : d.op == LineOp::Removed ? "-" : "+") + d.text);
  return out;
}

// Replays a diff: the unchanged and removed lines must give `before`, the unchanged and
// added lines `after`.
void expectReplays(const Lines& before, const Lines& after, const std::vector<DiffLine>& diff) {
  Lines a, b;
  for (const auto& d : diff) {
    if (d.op != LineOp::Added) a.push_back(d.text);
    if (d.op != LineOp::Removed) b.push_back(d.text);
  }
  EXPECT_EQ(a, before);
  EXPECT_EQ(b, after);
}

}  // namespace

TEST(LineDiff, KeepsTheLongestRunInPlace) {
  struct Case {
    const char* name;
    Lines before, after;
    std::vector<std::string> diff;
  } cases[] = {
      {"both empty", {}, {}, {}},
      {"all new", {}, {"a", "b"}, {"+a", "+b"}},
      {"all gone", {"a", "b"}, {}, {"-a", "-b"}},
      {"same", {"a", "b"}, {"a", "b"}, {" a", " b"}},
      {"one changed", {"a", "b", "c"}, {"a", "x", "c"}, {" a", "-b", "+x", " c"}},
      // The first line moved to the end: the run b,c stays, a goes and comes back after it.
      {"moved down", {"a", "b", "c"}, {"b", "c", "a"}, {"-a", " b", " c", "+a"}},
      // The last line moved to the top: it comes first as an addition, goes last.
      {"moved up", {"a", "b", "c"}, {"c", "a", "b"}, {"+c", " a", " b", "-c"}},
      // Two runs of one line: the one first in the old text stays, so b moves up.
      {"swapped pair", {"a", "b"}, {"b", "a"}, {"+b", " a", "-b"}},
      // The longer run wins over the earlier one.
      {"longest run",
       {"x", "a", "b", "c", "y"},
       {"a", "b", "c", "x"},
       {"-x", " a", " b", " c", "-y", "+x"}},
      // Of two runs equally long, the one earliest in the old text stays.
      {"tie",
       {"a", "b", "x", "c", "d"},
       {"c", "d", "a", "b"},
       {"+c", "+d", " a", " b", "-x", "-c", "-d"}},
      {"duplicates", {"a", "a", "b"}, {"a", "b", "a"}, {"-a", " a", " b", "+a"}},
      {"duplicate added", {"a"}, {"a", "a"}, {" a", "+a"}},
      {"duplicate removed", {"a", "a"}, {"a"}, {" a", "-a"}},
      {"removed then added in one region",
       {"a", "b", "c"},
       {"x", "y"},
       {"-a", "-b", "-c", "+x", "+y"}},
  };
  for (const auto& c : cases) {
    auto diff = diffLines(c.before, c.after);
    EXPECT_EQ(marked(diff), c.diff) << c.name;
    expectReplays(c.before, c.after, diff);
  }
}

TEST(LineDiff, LongTextsNeedNoDeepRecursion) {
  // Every other line changed gives a matched run for every other line; a recursive
  // split would go one level deeper per run, 10 000 levels (bench/linediff.sh measures
  // larger texts).
  Lines before, after;
  for (int i = 0; i < 20000; ++i) {
    before.push_back("line " + std::to_string(i));
    after.push_back(i % 2 ? "changed " + std::to_string(i) : before.back());
  }
  auto diff = diffLines(before, after);
  expectReplays(before, after, diff);
  size_t equal = 0;
  for (const auto& d : diff) equal += d.op == LineOp::Equal;
  EXPECT_EQ(equal, 10000u);
}

TEST(LineDiff, RepeatedLinesUnchanged) {
  Lines same(20000, "sox -d l1");
  auto diff = diffLines(same, same);
  ASSERT_EQ(diff.size(), same.size());
  for (const auto& d : diff) EXPECT_EQ(d.op, LineOp::Equal);
}
