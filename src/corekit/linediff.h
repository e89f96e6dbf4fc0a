#pragma once
// Whole-line comparison of two texts by Ratcliff/Obershelp sequence matching.
#include <string>
#include <vector>

namespace corekit {

enum class LineOp { Equal, Removed, Added };

struct DiffLine {
  LineOp op;
  std::string text;
  bool operator==(const DiffLine&) const = default;
};

// Whole-line sequence matching (Ratcliff/Obershelp: the longest run of equal lines is
// kept in place, then both sides of it recursively), reported in document order. Of
// several longest runs the one that starts first in `before`, then first in `after`, is
// kept. Inside a changed region the removed lines come before the added ones. Works
// without recursion, so long inputs cannot exhaust the stack; the time grows with the
// number of equal line pairs, quadratic at worst (many equal lines in both texts).
std::vector<DiffLine> diffLines(const std::vector<std::string>& before,
                                const std::vector<std::string>& after);

}  // namespace corekit
