#include "corekit/linediff.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace corekit {

namespace {

struct Block {
  size_t a;  // start in before
  size_t b;  // start in after
  size_t size;
};

struct Range {
  size_t alo, ahi, blo, bhi;
};

// The lines of both texts as small numbers, equal numbers for equal lines, and for each
// number the positions where it occurs in `after`, ascending.
struct Interned {
  std::vector<size_t> a, b;
  std::vector<std::vector<size_t>> positionsInB;
};

Interned intern(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  Interned in;
  std::unordered_map<std::string_view, size_t> ids;
  auto idOf = [&](const std::string& line) {
    auto [it, added] = ids.try_emplace(line, ids.size());
    return it->second;
  };
  in.b.reserve(after.size());
  for (const auto& line : after) in.b.push_back(idOf(line));
  in.positionsInB.resize(ids.size());
  for (size_t j = 0; j < in.b.size(); ++j) in.positionsInB[in.b[j]].push_back(j);
  in.a.reserve(before.size());
  for (const auto& line : before) {
    auto it = ids.find(line);
    in.a.push_back(it == ids.end() ? SIZE_MAX : it->second);  // SIZE_MAX: not in `after`
  }
  return in;
}

// Finds the longest run of equal lines inside one range, as a dynamic programme over
// the equal pairs only: runLength[j] is the length of the run that ends at a[i], b[j].
// Rows are cleared through the list of entries they set, so a row costs as much as the
// line has equal partners in the range.
class LongestMatch {
 public:
  explicit LongestMatch(const Interned& in)
      : in_(in), previous_(in.b.size() + 1, 0), current_(in.b.size() + 1, 0) {}

  Block find(const Range& r) {
    // Both sides the same: the whole range is the run (saves the quadratic search for
    // long texts of repeated lines that did not change).
    if (r.ahi - r.alo == r.bhi - r.blo &&
        std::equal(in_.a.begin() + r.alo, in_.a.begin() + r.ahi, in_.b.begin() + r.blo))
      return {r.alo, r.blo, r.ahi - r.alo};
    Block best{r.alo, r.blo, 0};
    for (size_t i = r.alo; i < r.ahi; ++i) {
      if (in_.a[i] != SIZE_MAX) {
        const auto& where = in_.positionsInB[in_.a[i]];
        for (auto it = std::lower_bound(where.begin(), where.end(), r.blo);
             it != where.end() && *it < r.bhi; ++it) {
          size_t j = *it;
          // Entries are kept at j + 1 so that j = 0 needs no special case.
          size_t k = (j > r.blo ? previous_[j] : 0) + 1;
          current_[j + 1] = k;
          currentSet_.push_back(j + 1);
          if (k > best.size) best = {i + 1 - k, j + 1 - k, k};
        }
      }
      for (size_t j : previousSet_) previous_[j] = 0;
      previousSet_.clear();
      std::swap(previous_, current_);
      std::swap(previousSet_, currentSet_);
    }
    for (size_t j : previousSet_) previous_[j] = 0;
    previousSet_.clear();
    return best;
  }

 private:
  const Interned& in_;
  std::vector<size_t> previous_, current_;
  std::vector<size_t> previousSet_, currentSet_;
};

}  // namespace

std::vector<DiffLine> diffLines(const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
  Interned in = intern(before, after);
  LongestMatch longest(in);
  std::vector<Block> blocks;
  std::vector<Range> pending{{0, before.size(), 0, after.size()}};
  while (!pending.empty()) {
    Range r = pending.back();
    pending.pop_back();
    if (r.alo >= r.ahi || r.blo >= r.bhi) continue;
    Block m = longest.find(r);
    if (m.size == 0) continue;
    blocks.push_back(m);
    pending.push_back({r.alo, m.a, r.blo, m.b});
    pending.push_back({m.a + m.size, r.ahi, m.b + m.size, r.bhi});
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& x, const Block& y) { return x.a < y.a; });
  blocks.push_back({before.size(), after.size(), 0});  // closes the last changed region

  std::vector<DiffLine> out;
  out.reserve(std::max(before.size(), after.size()));
  size_t i = 0, j = 0;
  for (const Block& m : blocks) {
    for (; i < m.a; ++i) out.push_back({LineOp::Removed, before[i]});
    for (; j < m.b; ++j) out.push_back({LineOp::Added, after[j]});
    for (size_t k = 0; k < m.size; ++k) out.push_back({LineOp::Equal, before[i + k]});
    i += m.size;
    j += m.size;
  }
  return out;
}

}  // namespace corekit
